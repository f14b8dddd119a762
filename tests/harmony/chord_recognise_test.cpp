// Reading a held chord back as a code of the key.
#include "harmony/chord_recognise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "harmony/chord_code.h"
#include "harmony/chord_name.h"
#include "harmony/player_voicing.h"

namespace {

struct Sounded {
    unsigned classes = 0;
    int bass = -1;
};

// The pitch classes and the bass the code strikes in the key, as block chords strike it.
Sounded SoundOf(const std::string& code, int key) {
    const ChordName name = NameChord(code, key, PitchFrame{}, ResolvedSlot{});
    Sounded sounded;
    if (!name.holdsChord) return sounded;
    for (int i = 1; i < name.noteCount; ++i) sounded.classes |= 1u << (name.notes[i].note % 12);
    sounded.bass = name.notes[0].note % 12;
    return sounded;
}

// Every code of every key, voiced as a player might (player_voicing.h).
TEST(ChordRecognise, EveryCodeOfEveryKeyInAnyVoicing) {
    std::mt19937 random(25);
    int codes = 0;
    for (int key = 0; key < 24; ++key) {
        for (int r = 0; r < kRelatedKeyCount; ++r) {
            for (int degree = 1; degree <= 7; ++degree) {
                for (const int count : {3, 4}) {
                    for (int inversion = 0; inversion < count; ++inversion) {
                        const std::string code = WriteChordCode(static_cast<RelatedKey>(r), degree,
                                                                count == 4, inversion);
                        const Sounded sounded = SoundOf(code, key);
                        ASSERT_GE(sounded.bass, 0) << code;
                        for (int voicing = 0; voicing < 4; ++voicing) {
                            const std::vector<int> notes =
                                VoiceAsAPlayerMight(sounded.classes, sounded.bass, random);
                            const RecognisedChord got = RecogniseChord(notes, key);
                            EXPECT_TRUE(got.exact) << code << " in key " << key;
                            const Sounded back = SoundOf(got.code, key);
                            EXPECT_TRUE(got.code == code || (back.classes == sounded.classes &&
                                                             back.bass == sounded.bass))
                                << code << " in key " << key << " came back as " << got.code;
                        }
                        ++codes;
                    }
                }
            }
        }
    }
    EXPECT_EQ(codes, 24 * 7 * 7 * 7);
}

struct HeldCase {
    int key;
    std::vector<int> notes;
    const char* code;  // "": any code
    bool exact;
};

TEST(ChordRecognise, HeldChordsAndTheNearestCode) {
    const HeldCase cases[] = {
        {0, {60, 64, 67}, "O1/0", true},
        {0, {52, 60, 67, 72}, "O1/1", true},    // the third in the bass
        {0, {43, 59, 62, 65}, "O57/0", true},   // G7
        {0, {53, 55, 59, 62}, "O57/3", true},   // G7 over its seventh
        {0, {48, 64, 67, 70}, "S57/0", true},   // C7: the dominant of the subdominant
        {0, {56, 60, 63}, "P6/0", true},        // A-flat major, from C minor
        {12, {40, 56, 59, 62}, "O57/0", true},  // E7 in A minor, the harmonic minor's V
        {12, {45, 60, 64}, "O1/0", true},
        {0, {60, 64, 67, 69}, "O67/1", true},       // C6 is A minor seventh over its third
        {0, {48, 64, 67, 71, 74}, "O17/0", false},  // Cmaj9: the nearest lacks only the ninth
        {0, {60, 62, 64}, "", false},               // a cluster: no code strikes it (any nearest)
        {0, {}, "", false},
    };
    for (const HeldCase& c : cases) {
        const RecognisedChord got = RecogniseChord(c.notes, c.key);
        EXPECT_EQ(got.exact, c.exact) << c.code;
        if (*c.code != '\0' || c.notes.empty()) {
            EXPECT_EQ(got.code, c.code);
        }
        if (!c.notes.empty()) {
            EXPECT_FALSE(got.code.empty());
        }
    }
}

}  // namespace
