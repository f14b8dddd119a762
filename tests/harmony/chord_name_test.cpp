#include "harmony/chord_name.h"

#include <gtest/gtest.h>

#include <string>

#include "harmony/pitch_frame.h"

namespace {

struct NameCase {
    int key;
    const char* code;
    const char* name;   // ASCII
    const char* notes;  // strike order, bass first
};

std::string NotesText(const ChordName& name) {
    std::string text;
    for (int i = 0; i < name.noteCount; ++i) {
        if (i > 0) text += ' ';
        text += std::to_string(name.notes[i].note);
    }
    return text;
}

void ExpectNames(int rangeNote, std::initializer_list<NameCase> cases) {
    PitchFrame frame;
    SetPitchFrame(frame, rangeNote);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " " << c.code);
        const ChordName name = NameChord(c.code, c.key, frame, ResolvedSlot{});
        EXPECT_TRUE(name.holdsChord);
        EXPECT_EQ(ChordNameText(name, AccidentalSigns::Ascii), c.name);
        EXPECT_EQ(NotesText(name), c.notes);
    }
}

// C major: O C major, D G major, S F major, R A harmonic minor, DR E harmonic minor, SR D
// harmonic minor, P C harmonic minor. Frame of range note 60, so C is 60 and B 71.
TEST(ChordName, AllRelatedKeysOfCMajor) {
    ExpectNames(60, {
                        {0, "O1/0", "C", "48 60 64 67"},
                        {0, "O57/1", "G7/B", "59 67 71 62 65"},
                        {0, "O77/0", "Bm7b5", "59 71 62 65 69"},
                        {0, "O47/0", "Fmaj7", "53 65 69 60 64"},
                        {0, "D57/1", "D7/F#", "54 62 66 69 60"},
                        {0, "D7/0", "F#dim", "54 66 69 60"},
                        {0, "S4/0", "Bb", "58 70 62 65"},
                        {0, "S77/0", "Em7b5", "52 64 67 70 62"},
                        {0, "R57/0", "E7", "52 64 68 71 62"},
                        {0, "R37/0", "Cmaj7#5", "48 60 64 68 71"},
                        {0, "R17/3", "AmMaj7/G#", "56 69 60 64 68"},
                        {0, "R77/0", "G#dim7", "56 68 71 62 65"},
                        {0, "DR5/0", "B", "59 71 63 66"},
                        {0, "DR27/2", "F#m7b5/C", "48 66 69 60 64"},
                        {0, "SR2/1", "Edim/G", "55 64 67 70"},
                        {0, "SR57/0", "A7", "57 69 61 64 67"},
                        {0, "P1/0", "Cm", "48 60 63 67"},
                        {0, "P3/0", "Ebaug", "51 63 67 71"},
                        {0, "P6/1", "Ab/C", "48 68 60 63"},
                        {0, "P47/0", "Fm7", "53 65 68 60 63"},
                    });
}

// A minor: O A harmonic minor, D E harmonic minor, S D harmonic minor, R C major, DR G major,
// SR F major, P A major.
TEST(ChordName, AllRelatedKeysOfAMinor) {
    ExpectNames(60, {
                        {12, "O1/0", "Am", "57 69 60 64"},
                        {12, "O57/3", "E7/D", "50 64 68 71 62"},
                        {12, "O3/0", "Caug", "48 60 64 68"},
                        {12, "O5/3", "E", "52 64 68 71"},  // a triad has no seventh for the bass
                        {12, "D5/0", "B", "59 71 63 66"},
                        {12, "D77/1", "D#dim7/F#", "54 63 66 69 60"},
                        {12, "S57/0", "A7", "57 69 61 64 67"},
                        {12, "S2/2", "Edim/Bb", "58 64 67 70"},
                        {12, "R4/0", "F", "53 65 69 60"},
                        {12, "DR57/0", "D7", "50 62 66 69 60"},
                        {12, "SR4/1", "Bb/D", "50 70 62 65"},
                        {12, "P5/0", "E", "52 64 68 71"},
                        {12, "P17/0", "Amaj7", "57 69 61 64 68"},
                        {12, "P27/1", "Bm7/D", "50 71 62 66 69"},
                    });
}

// Keys moved a semitone from a natural-letter key keep that key's letters: sharps become E#, B#
// and double sharps rather than F, C and G.
TEST(ChordName, ShiftedKeysSpellWithTheirOwnLetters) {
    ExpectNames(60,
                {
                    {6, "O5/0", "C#", "49 61 65 68"},  // F# major: V is C# E# G#
                    {6, "O57/1", "C#7/E#", "53 61 65 68 71"},
                    {1, "O7/0", "B#dim", "60 72 63 66"},  // C# major: VII is B# D# F#
                    {1, "O37/1", "E#m7/G#", "56 65 68 72 63"},
                    {23, "O5/0", "D#", "51 63 67 70"},  // G# minor: V is D# F## A#
                    {23, "O77/0", "F##dim7", "55 67 70 61 64"},
                    {3, "P5/0", "A#", "58 70 62 65"},  // E-flat major's parallel: D# minor
                    {3, "P77/0", "C##dim7", "50 62 65 68 71"},
                    {13, "D5/0", "B#", "60 72 64 67"},  // A# minor's dominant: E# minor
                    {13, "D17/0", "E#mMaj7", "53 65 68 72 64"},
                    {8, "S4/0", "Gb", "54 66 70 61"},  // A-flat major's subdominant: D-flat major
                    {20, "S57/0", "F7", "53 65 69 60 63"},  // F minor's subdominant: B-flat minor
                });
}

// The letter decides the octave: with range note 69 C# major's dominant is G# major on G 79.
TEST(ChordName, FrameOfAnotherRangeNote) {
    ExpectNames(69, {
                        {1, "D1/0", "G#", "68 80 72 75"},
                        {0, "O57/2", "G7/D", "62 79 71 74 77"},
                    });
}

TEST(ChordName, SlotsWithoutAChordHaveNoName) {
    PitchFrame frame;
    for (const char* code : {"0", "", "X5/1", "O8/1", "o5/0", "D/0"}) {
        SCOPED_TRACE(code);
        const ChordName name = NameChord(code, 0, frame, ResolvedSlot{});
        EXPECT_FALSE(name.holdsChord);
        EXPECT_EQ(ChordNameText(name, AccidentalSigns::Ascii), "");
        EXPECT_EQ(name.noteCount, 0);
    }
    // A root on note 0 is silent.
    SetPitchFrame(frame, 0);
    EXPECT_FALSE(NameChord("O1/0", 0, frame, ResolvedSlot{}).holdsChord);
}

// Without an inversion digit the slot keeps its earlier bass, which is named as the chord note it
// matches, or plainly when it is none.
TEST(ChordName, KeptBassOfACodeWithoutInversionDigit) {
    const PitchFrame frame;
    ResolvedSlot held;
    held.bass = 59;
    held.inversion = 1;
    ChordName name = NameChord("O57", 0, frame, held);
    EXPECT_EQ(ChordNameText(name, AccidentalSigns::Ascii), "G7/B");
    EXPECT_EQ(NotesText(name), "59 67 71 62 65");

    held.bass = 49;  // C#, no note of G7
    name = NameChord("O57", 0, frame, held);
    EXPECT_EQ(ChordNameText(name, AccidentalSigns::Ascii), "G7/C#");
    EXPECT_EQ(NotesText(name), "49 67 71 62 65");
}

TEST(ChordName, MusicSignsAndNoteNames) {
    PitchFrame frame;
    const ChordName halfDiminished = NameChord("DR27/2", 0, frame, ResolvedSlot{});
    EXPECT_EQ(ChordNameText(halfDiminished, AccidentalSigns::Music), "F♯m7♭5/C");
    const ChordName augmented = NameChord("R37/0", 0, frame, ResolvedSlot{});
    EXPECT_EQ(ChordNameText(augmented, AccidentalSigns::Music), "Cmaj7♯5");
    const ChordName doubleSharp = NameChord("O77/0", 23, frame, ResolvedSlot{});
    EXPECT_EQ(ChordNameText(doubleSharp, AccidentalSigns::Music), "F♯♯dim7");

    // The octave is the letter's: B#4 sounds 72, E#3 sounds 53.
    const ChordName cSharpSeventh = NameChord("O57/1", 6, frame, ResolvedSlot{});
    std::string notes;
    for (int i = 0; i < cSharpSeventh.noteCount; ++i) {
        notes += SpelledNoteText(cSharpSeventh.notes[i], AccidentalSigns::Ascii) + " ";
    }
    EXPECT_EQ(notes, "E#3 C#4 E#4 G#4 B4 ");
    EXPECT_EQ(SpelledNoteText(NameChord("O7/0", 1, frame, ResolvedSlot{}).notes[1],
                              AccidentalSigns::Music),
              "B♯4");
    const SpelledNote flatBelowC{59, 0, -1};  // C-flat 4 sounds 59
    EXPECT_EQ(SpelledNoteText(flatBelowC, AccidentalSigns::Ascii), "Cb4");
    const SpelledNote doubleFlat{2, 2, -2};  // E-double-flat in the octave below C0
    EXPECT_EQ(SpelledNoteText(doubleFlat, AccidentalSigns::Ascii), "Ebb-1");
    const SpelledNote flatBelowZero{-1, 0, -1};
    EXPECT_EQ(SpelledNoteText(flatBelowZero, AccidentalSigns::Ascii), "Cb-1");
}

}  // namespace
