#include "harmony/chord_transpose.h"

#include "document/letters.h"

namespace {

// The letters and semitones the written part lies above the sound.
struct Interval {
    int letters;
    int semitones;
};
Interval IntervalOf(Transposition transposition) {
    switch (transposition) {
        case Transposition::Bb:
            return {1, 2};
        case Transposition::Eb:
            return {5, 9};
        case Transposition::F:
            return {4, 7};
        case Transposition::Concert:
            break;
    }
    return {0, 0};
}

// The alteration that makes `letter` sound pitch class `pc`, -6 to +5.
int AlterationFor(int letter, int pc) {
    return ((pc - kLetterPitchClass[letter]) % 12 + 12 + 6) % 12 - 6;
}

SpelledNote Transposed(const SpelledNote& note, Interval interval) {
    SpelledNote out;
    out.note = note.note + interval.semitones;
    out.letter = (note.letter + interval.letters) % kLetterCount;
    const int pc = ((out.note % 12) + 12) % 12;
    out.accidental = AlterationFor(out.letter, pc);
    // Beyond a double sharp or flat: the neighbouring letter, which then needs at most one sign.
    if (out.accidental > 2) out.letter = (out.letter + 1) % kLetterCount;
    if (out.accidental < -2) out.letter = (out.letter + kLetterCount - 1) % kLetterCount;
    out.accidental = AlterationFor(out.letter, pc);
    return out;
}

}  // namespace

std::optional<Transposition> ParseTransposition(std::string_view text) {
    if (text == "Bb") return Transposition::Bb;
    if (text == "Eb") return Transposition::Eb;
    if (text == "F") return Transposition::F;
    return std::nullopt;
}

ChordName TransposedChord(const ChordName& name, Transposition transposition) {
    const Interval interval = IntervalOf(transposition);
    if (!name.holdsChord || interval.semitones == 0) return name;
    ChordName out = name;
    out.root = Transposed(name.root, interval);
    out.bass = Transposed(name.bass, interval);
    for (int i = 0; i < name.noteCount; ++i) out.notes[i] = Transposed(name.notes[i], interval);
    return out;
}
