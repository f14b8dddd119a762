/*
 * Checks the Roman numeral text written for a chord code in a key, once against a hand-written
 * table and once against a second derivation. Both tests go through NameChord first and pass its
 * result, with the main key, to ChordNumeralText. The table test also covers the ASCII signs and
 * codes that hold no chord. The exhaustive test shares no tables with the harmony code: it
 * rebuilds each chord from its own scales, confirms the struck notes match, and only then works
 * out the numeral, so a mismatch in the notes shows up before one in the reading.
 */
#include "harmony/chord_numeral.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "harmony/pitch_frame.h"

namespace {

struct NumeralCase {
    int key;
    const char* code;
    const char* music;
};

// The key is needed twice: to resolve the code to notes, and as the main key the numeral is read
// against. The empty ResolvedSlot holds no earlier bass, so codes here carry their own inversion
// digit.
std::string Numeral(int key, const char* code, AccidentalSigns signs, int rangeNote = 60) {
    PitchFrame frame;
    SetPitchFrame(frame, rangeNote);
    return ChordNumeralText(NameChord(code, key, frame, ResolvedSlot{}), key, signs);
}

// The textbook readings: every quality, every figure, applied chords and the parallel key's
// borrowed ones, in C major (0), A minor (12), E flat major (3) and F sharp minor (21).
TEST(ChordNumeral, TextbookCases) {
    // A related key's own tonic chord reads as a degree of the main key, so D1/0 in C is V and not
    // I/V. O1/3 asks a triad for a seventh in the bass and reads as root position.
    constexpr NumeralCase kCases[] = {
        {0, "O1/0", "I"},          {0, "O2/0", "ii"},          {0, "O7/0", "vii°"},
        {0, "O57/0", "V7"},        {0, "O57/1", "V65"},        {0, "O57/2", "V43"},
        {0, "O57/3", "V42"},       {0, "O1/1", "I6"},          {0, "O1/2", "I64"},
        {0, "O1/3", "I"},          {0, "O17/0", "Imaj7"},      {0, "O27/0", "ii7"},
        {0, "O77/1", "viiø65"},    {0, "D57/0", "V7/V"},       {0, "D1/0", "V"},
        {0, "D7/1", "vii°6/V"},    {0, "S57/0", "V7/IV"},      {0, "S17/0", "IVmaj7"},
        {0, "R5/0", "V/vi"},       {0, "R1/0", "vi"},          {0, "R17/0", "vimaj7"},
        {0, "R77/0", "vii°7/vi"},  {0, "R37/0", "III+maj7/vi"}, {0, "DR5/0", "V/iii"},
        {0, "SR57/0", "V7/ii"},    {0, "P6/0", "♭VI"},         {0, "P3/0", "♭III+"},
        {0, "P4/0", "iv"},         {0, "P1/0", "i"},           {0, "P5/0", "V"},
        {0, "P2/0", "ii°"},        {12, "O1/0", "i"},          {12, "O5/0", "V"},
        {12, "O3/0", "III+"},      {12, "O77/0", "vii°7"},     {12, "O17/0", "imaj7"},
        {12, "R1/0", "III"},       {12, "D5/0", "V/v"},        {12, "D1/0", "v"},
        {12, "DR1/0", "♭VII"},     {12, "DR4/0", "IV/♭VII"},   {12, "SR1/0", "VI"},
        {12, "P3/0", "♯iii"},      {12, "P6/0", "♯vi"},        {12, "P4/0", "IV"},
        {3, "O57/1", "V65"},       {3, "P6/0", "♭VI"},         {3, "D57/0", "V7/V"},
        {21, "O5/0", "V"},         {21, "DR5/0", "V/♭VII"},    {21, "SR2/1", "ii6/VI"},
    };
    for (const NumeralCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " " << c.code);
        EXPECT_EQ(Numeral(c.key, c.code, AccidentalSigns::Music), c.music);
    }
    // ASCII output replaces each sign with one character: b for flat, # for sharp, % for
    // half-diminished and o for diminished.
    EXPECT_EQ(Numeral(0, "P6/0", AccidentalSigns::Ascii), "bVI");
    EXPECT_EQ(Numeral(0, "O77/0", AccidentalSigns::Ascii), "vii%7");
    EXPECT_EQ(Numeral(0, "O7/0", AccidentalSigns::Ascii), "viio");
    EXPECT_EQ(Numeral(12, "P3/0", AccidentalSigns::Ascii), "#iii");
    // An empty slot and an unknown prefix hold no chord, so the text is empty.
    EXPECT_EQ(Numeral(0, "0", AccidentalSigns::Music), "");
    EXPECT_EQ(Numeral(0, "X5/0", AccidentalSigns::Music), "");
}

// An independent reading: the chord's pitch classes built from the key's tonic, the related key's
// place (a table of its own) and the scale, checked against the notes the chord strikes; then the
// numeral derived from those pitch classes and the struck bass alone.
struct RelatedPlace {
    int semitones;  // the related key's tonic above the main tonic
    int letters;    // and the letters it moves
    bool minor;
};
// O, D, S, R, DR, SR, P of a major key, then of a minor key.
constexpr RelatedPlace kMajorPlaces[7] = {{0, 0, false}, {7, 4, false}, {5, 3, false}, {9, 5, true},
                                          {4, 2, true},  {2, 1, true},  {0, 0, true}};
constexpr RelatedPlace kMinorPlaces[7] = {{0, 0, true},    {7, 4, true},   {5, 3, true},
                                          {3, 2, false},   {10, 6, false}, {8, 5, false},
                                          {0, 0, false}};
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
// The raised seventh, 11, makes V major and vii diminished. It also makes a minor key's natural
// VII count as lowered: G in A minor is ♭VII.
constexpr int kHarmonicMinor[7] = {0, 2, 3, 5, 7, 8, 11};
const char* const kRoman[7] = {"I", "II", "III", "IV", "V", "VI", "VII"};

// The remainder of a negative number is negative in C++, so 12 is added before the second one: -1
// gives 11.
int Pc(int value) {
    return ((value % 12) + 12) % 12;
}

std::string RomanOf(int degree, bool upper, int accidental) {
    std::string text;
    for (int i = 0; i < accidental; ++i) text += "♯";
    for (int i = 0; i > accidental; --i) text += "♭";
    std::string roman = kRoman[degree];
    // Only the numeral is lowered, before it is joined to the accidentals, because this arithmetic
    // holds for the letters A to Z alone.
    if (!upper) {
        for (char& c : roman) c = static_cast<char>(c - 'A' + 'a');
    }
    return text + roman;
}

// Case and mark from the intervals above the root; the figures from the bass's chord tone.
std::string QualityAndFigures(const std::array<int, 4>& above, int count, int bassTone,
                              bool& upper) {
    // A major third above the root means upper case, so augmented chords are upper and diminished
    // ones lower.
    upper = above[1] == 4;
    std::string mark;
    if (above[2] == 6) mark = count == 4 && above[3] == 10 ? "ø" : "°";
    if (above[2] == 8) mark = "+";
    // Appended rather than assigned, so an augmented chord keeps its plus: intervals 4, 8, 11 give
    // "+maj", then the figure 7.
    if (count == 4 && above[3] == 11) mark += "maj";
    const char* const triad[3] = {"", "6", "64"};
    const char* const seventh[4] = {"7", "65", "43", "42"};
    return mark + (count == 4 ? seventh[bassTone] : triad[bassTone]);
}

TEST(ChordNumeral, EveryCodeOfEveryKeyReadsAsItsNotes) {
    const char* const kPrefixes[7] = {"O", "D", "S", "R", "DR", "SR", "P"};
    for (const int rangeNote : {60, 67}) {
        PitchFrame frame;
        SetPitchFrame(frame, rangeNote);
        for (int key = 0; key < 24; ++key) {
            const bool minor = key >= 12;
            // Minor keys count from A at 12: key 12 gives 9 (A) and key 15 gives 0 (C).
            const int tonic = minor ? Pc(key - 12 + 9) : key;
            const int* mainScale = minor ? kHarmonicMinor : kMajor;
            for (int r = 0; r < 7; ++r) {
                const RelatedPlace place = (minor ? kMinorPlaces : kMajorPlaces)[r];
                const int relatedTonic = Pc(tonic + place.semitones);
                const int* scale = place.minor ? kHarmonicMinor : kMajor;
                for (int degree = 0; degree < 7; ++degree) {
                    for (int count = 3; count <= 4; ++count) {
                        // Stops below the note count, so the bass is always one of the chord's own
                        // notes and the search for it further down ends.
                        for (int inversion = 0; inversion < count; ++inversion) {
                            const std::string code = std::string(kPrefixes[r]) +
                                                     std::to_string(degree + 1) +
                                                     (count == 4 ? "7/" : "/") +
                                                     std::to_string(inversion);
                            SCOPED_TRACE(testing::Message() << "key " << key << " " << code
                                                            << " range " << rangeNote);
                            const ChordName name = NameChord(code, key, frame, ResolvedSlot{});
                            // The struck bass comes first, at index 0, and the chord notes follow
                            // from index 1, hence one more than the count.
                            ASSERT_EQ(name.noteCount, count + 1);
                            std::array<int, 4> pcs{};
                            for (int n = 0; n < count; ++n) {
                                // Thirds are stacked by taking every second scale step, wrapping
                                // at seven: V7 in C major takes steps 4, 6, 1, 3, which are 7, 11,
                                // 2, 5.
                                pcs[n] = Pc(relatedTonic + scale[(degree + 2 * n) % 7]);
                                ASSERT_EQ(Pc(name.notes[1 + n].note), pcs[n]) << "chord note " << n;
                            }
                            // From here on only the pitch classes and the struck bass count.
                            int bassTone = 0;
                            while (pcs[bassTone] != Pc(name.notes[0].note)) ++bassTone;
                            std::array<int, 4> above{};
                            for (int n = 0; n < count; ++n) above[n] = Pc(pcs[n] - pcs[0]);
                            int rootDegree = 0;  // the root's degree in the related key
                            while (Pc(relatedTonic + scale[rootDegree]) != pcs[0]) ++rootDegree;
                            bool upper = false;
                            const std::string tail = QualityAndFigures(above, count, bassTone, upper);
                            const int mainDegree = (place.letters + rootDegree) % 7;
                            auto offScale = [&](int degreeInMain, int pc) {
                                // The distance from the main scale's own degree, folded to a
                                // signed value so that 11 becomes -1. For P6 in C major, 8 - 0 - 9
                                // wraps to 11 and gives one flat.
                                const int off = Pc(pc - tonic - mainScale[degreeInMain]);
                                return off > 5 ? off - 12 : off;
                            };
                            std::string expected;
                            // Chords of the main and parallel keys, and the tonic of any related
                            // key, are read directly in the main key.
                            if (r == 0 || r == 6 || rootDegree == 0) {
                                expected = RomanOf(mainDegree, upper, offScale(mainDegree, pcs[0])) +
                                           tail;
                            } else {
                                // Other chords are applied: the root's degree in the related key,
                                // a slash, then that key's tonic as a main-key degree. The first
                                // part needs no accidental because its root lies on the related
                                // scale. DR4/0 in A minor is C in G major, so IV/♭VII.
                                expected = RomanOf(rootDegree, upper, 0) + tail + "/" +
                                           RomanOf(place.letters, !place.minor,
                                                   offScale(place.letters, relatedTonic));
                            }
                            EXPECT_EQ(ChordNumeralText(name, key, AccidentalSigns::Music), expected);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
