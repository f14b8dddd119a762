/*
 * Finds the chord code nearest to a set of held notes by scoring related keys, degrees, triads and
 * sevenths, and inversions, on pitch classes and bass alone, so octaves and doublings do not
 * count.
 */
#include "harmony/chord_recognise.h"

#include <algorithm>
#include <bit>

#include "harmony/chord_code.h"
#include "harmony/key_tables.h"

namespace {

int PitchClass(int note) {
    // The second modulo keeps negatives in 0-11 (-1 gives 11), as the bit shifts need.
    return ((note % 12) + 12) % 12;
}

// How far a code is from what is held: each note held that the code lacks and each note the
// code adds counts 2, a different bass 1.
int Distance(unsigned held, int heldBass, unsigned chord, int chordBass) {
    // G, B, F over G is 2 from G7 (D lacking) but 4 from the G triad (D lacking, F extra).
    return 2 * std::popcount(held ^ chord) + (heldBass == chordBass ? 0 : 1);
}

}  // namespace

RecognisedChord RecogniseChord(std::span<const int> notes, int key) {
    RecognisedChord best;
    if (notes.empty()) return best;
    if (key < 0 || key > 23) key = 0;
    unsigned held = 0;
    for (const int note : notes) held |= 1u << PitchClass(note);
    // The minimum is taken on the notes themselves, before folding to classes, since they may come
    // in any order.
    const int heldBass = PitchClass(*std::min_element(notes.begin(), notes.end()));

    int bestDistance = -1;
    for (int r = 0; r < kRelatedKeyCount; ++r) {
        const RelatedKey related = static_cast<RelatedKey>(r);
        const KeySpellingResult spelling = RelatedKeySpelling(related, key);
        for (int degree = 1; degree <= 7; ++degree) {
            const DegreeChord chord = BuildDegreeChord(PitchFrame{}, spelling, degree);
            for (const int count : {3, 4}) {
                unsigned classes = 0;
                for (int n = 0; n < count; ++n) classes |= 1u << PitchClass(chord.note[n]);
                for (int inversion = 0; inversion < count; ++inversion) {
                    const int distance =
                        Distance(held, heldBass, classes, PitchClass(chord.note[inversion]));
                    // Ties keep the earlier candidate, so a triad wins over its seventh chord.
                    if (bestDistance >= 0 && distance >= bestDistance) continue;
                    bestDistance = distance;
                    best.code = WriteChordCode(related, degree, count == 4, inversion);
                    best.exact = distance == 0;
                }
            }
        }
    }
    return best;
}
