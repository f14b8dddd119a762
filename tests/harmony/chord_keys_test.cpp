// The keys that follow the chord: what each key of an octave plays over a slot's chord.
#include "harmony/chord_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>

#include "harmony/chord_code.h"
#include "harmony/key_tables.h"
#include "harmony/resolve.h"

namespace {

// The tones of `code` in key 0-23, resolved as playback resolves it.
ChordTones TonesOf(const std::string& code, int key) {
    KeyTables tables{};
    BuildKeyTables(tables, PitchFrame{}, key);
    ResolvedSlots slots{};
    ResolveSlot(slots, tables, 0, code);
    return SlotChordTones(slots[0], tables, code);
}

constexpr int kWhiteKeys[7] = {60, 62, 64, 65, 67, 69, 71};  // C4 to B4

struct MappingCase {
    int key;
    const char* code;
    std::array<int, 7> notes;  // what C4, D4 ... B4 play
};

// Worked by hand: the chord's tones upward in the octave, then the rest of its scale upward.
TEST(ChordKeys, TheWhiteKeysPlayTheChordThenItsScale) {
    const MappingCase cases[] = {
        {0, "O1/0", {60, 64, 67, 62, 65, 69, 71}},    // C: C E G, then D F A B
        {0, "O1/2", {60, 64, 67, 62, 65, 69, 71}},    // its inversion strikes the same tones
        {0, "O5/0", {62, 67, 71, 60, 64, 65, 69}},    // G: D G B, then C E F A
        {0, "O57/0", {62, 65, 67, 71, 60, 64, 69}},   // G7 takes four keys
        {0, "O57/3", {62, 65, 67, 71, 60, 64, 69}},   // over its seventh as well
        {0, "O2/1", {62, 65, 69, 60, 64, 67, 71}},    // D minor
        {0, "D5/0", {62, 66, 69, 60, 64, 67, 71}},    // D major, the dominant's: G major's scale
        {0, "S57/0", {60, 64, 67, 70, 62, 65, 69}},   // C7, the subdominant's: F major's scale
        {0, "R57/0", {62, 64, 68, 71, 60, 65, 69}},   // E7, the relative's: A harmonic minor
        {0, "P6/0", {60, 63, 68, 62, 65, 67, 71}},    // A-flat, the parallel's: C harmonic minor
        {7, "O1/0", {62, 67, 71, 60, 64, 66, 69}},    // G major's tonic
        {12, "O1/0", {60, 64, 69, 62, 65, 68, 71}},   // A minor's tonic: harmonic minor
        {12, "O5/0", {64, 68, 71, 60, 62, 65, 69}},   // A minor's E major
        {12, "O47/0", {60, 62, 65, 69, 64, 68, 71}},  // D minor seventh in A minor
        {12, "O77/1", {62, 65, 68, 71, 60, 64, 69}},  // G-sharp diminished seventh
        {12, "R5/0", {62, 67, 71, 60, 64, 65, 69}},   // G major, from the relative C major
    };
    for (const MappingCase& c : cases) {
        const ChordTones tones = TonesOf(c.code, c.key);
        for (int w = 0; w < 7; ++w) {
            EXPECT_EQ(ChordKeyNote(kWhiteKeys[w], tones), c.notes[w])
                << c.code << " in key " << c.key << ", white key " << w;
        }
        for (const int black : {61, 63, 66, 68, 70}) EXPECT_EQ(ChordKeyNote(black, tones), black);
    }
}

// Every code of every key: in each octave the white keys play seven different notes of that
// octave, the chord's tones first and in rising order, then the rest of its scale in rising order;
// the black keys play as they are.
TEST(ChordKeys, EveryCodeOfEveryKeyInEveryOctave) {
    for (int key = 0; key < 24; ++key) {
        for (int r = 0; r < kRelatedKeyCount; ++r) {
            for (int degree = 1; degree <= 7; ++degree) {
                for (const bool seventh : {false, true}) {
                    const std::string code =
                        WriteChordCode(static_cast<RelatedKey>(r), degree, seventh, 0);
                    const ChordTones tones = TonesOf(code, key);
                    const int chordCount = std::popcount(unsigned{tones.chord});
                    ASSERT_EQ(chordCount, seventh ? 4 : 3) << code << " in key " << key;
                    ASSERT_EQ(std::popcount(unsigned{tones.scale}), 7) << code << " " << key;
                    for (int octave = 0; octave < 10; ++octave) {
                        int last = -1;
                        unsigned played = 0;
                        for (int w = 0; w < 7; ++w) {
                            const int note = ChordKeyNote(12 * octave + kWhiteKeys[w] - 60, tones);
                            ASSERT_GE(note, 12 * octave);
                            ASSERT_LT(note, 12 * octave + 12);
                            const unsigned pc = 1u << (note % 12);
                            EXPECT_NE(pc & (w < chordCount ? tones.chord : tones.scale), 0u)
                                << code << " in key " << key << ", white key " << w;
                            if (w == chordCount) last = -1;  // the scale's tones start again low
                            EXPECT_GT(note, last) << code << " in key " << key;
                            last = note;
                            played |= pc;
                        }
                        EXPECT_EQ(played, tones.scale) << code << " in key " << key;
                        for (const int black : {1, 3, 6, 8, 10}) {
                            EXPECT_EQ(ChordKeyNote(12 * octave + black, tones),
                                      12 * octave + black);
                        }
                    }
                }
            }
        }
    }
}

TEST(ChordKeys, TheTopOctaveStaysOnTheKeyboardAndNoChordChangesNothing) {
    const ChordTones g = TonesOf("O5/0", 0);  // D G B
    EXPECT_EQ(ChordKeyNote(120, g), 122);     // C9 plays D9
    EXPECT_EQ(ChordKeyNote(124, g), 119);     // E9 would play B9 (131): an octave lower
    EXPECT_EQ(ChordKeyNote(127, g), 124);     // G9 plays E9, the second scale tone
    const ChordTones none = TonesOf("0", 0);
    EXPECT_EQ(none.chord, 0);
    for (const int key : {0, 60, 64, 127}) EXPECT_EQ(ChordKeyNote(key, none), key);
    // The ramp's key move: the tones a fifth up are G major's own.
    const ChordTones moved = TransposeChordTones(TonesOf("O1/0", 0), 7);
    EXPECT_EQ(moved.chord, TonesOf("O1/0", 7).chord);
    EXPECT_EQ(moved.scale, TonesOf("O1/0", 7).scale);
    EXPECT_EQ(UnpackChordTones(PackChordTones(moved)).scale, moved.scale);
}

}  // namespace
