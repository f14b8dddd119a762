#include "harmony/key_tables.h"

#include <gtest/gtest.h>

#include "harmony/pitch_frame.h"
#include "harmony_rig.h"

namespace {

using enum RelatedKey;

constexpr RelatedKey kRelatedOrder[kRelatedKeyCount] = {O, D, S, R, DR, SR, P};

// Kind and shift of O, D, S, R, DR, SR, P for every main key.
struct Spelling {
    SignatureKind kind;
    int shift;
};
struct KeyRow {
    Spelling related[kRelatedKeyCount];
};

// clang-format off
constexpr KeyRow kSpellings[24] = {
    {{{0, 0}, {4, 0}, {3, 0}, {12, 0}, {9, 0}, {8, 0}, {7, 0}}},  // 0 C: C G F Am Em Dm Cm
    {{{0, +1}, {4, +1}, {3, +1}, {12, +1}, {10, 0}, {8, +1}, {7, +1}}},  // 1 C#: C# G# F# A#m Fm D#m C#m
    {{{1, 0}, {5, 0}, {4, 0}, {13, 0}, {10, +1}, {9, 0}, {8, 0}}},  // 2 D: D A G Bm F#m Em Dm
    {{{2, -1}, {6, -1}, {5, -1}, {7, 0}, {11, 0}, {10, 0}, {8, +1}}},  // 3 Eb: Eb Bb Ab Cm Gm Fm D#m
    {{{2, 0}, {6, 0}, {5, 0}, {7, +1}, {11, +1}, {10, +1}, {9, 0}}},  // 4 E: E B A C#m G#m F#m Em
    {{{3, 0}, {0, 0}, {6, -1}, {8, 0}, {12, 0}, {11, 0}, {10, 0}}},  // 5 F: F C Bb Dm Am Gm Fm
    {{{3, +1}, {0, +1}, {6, 0}, {8, +1}, {12, +1}, {11, +1}, {10, +1}}},  // 6 F#: F# C# B D#m A#m G#m F#m
    {{{4, 0}, {1, 0}, {0, 0}, {9, 0}, {13, 0}, {12, 0}, {11, 0}}},  // 7 G: G D C Em Bm Am Gm
    {{{5, -1}, {2, -1}, {1, -1}, {10, 0}, {7, 0}, {12, +1}, {11, +1}}},  // 8 Ab: Ab Eb Db Fm Cm A#m G#m
    {{{5, 0}, {2, 0}, {1, 0}, {10, +1}, {7, +1}, {13, 0}, {12, 0}}},  // 9 A: A E D F#m C#m Bm Am
    {{{6, -1}, {3, 0}, {2, -1}, {11, 0}, {8, 0}, {7, 0}, {12, +1}}},  // 10 Bb: Bb F Eb Gm Dm Cm A#m
    {{{6, 0}, {3, +1}, {2, 0}, {11, +1}, {8, +1}, {7, +1}, {13, 0}}},  // 11 B: B F# E G#m D#m C#m Bm
    {{{12, 0}, {9, 0}, {8, 0}, {0, 0}, {4, 0}, {3, 0}, {5, 0}}},  // 12 Am: Am Em Dm C G F A
    {{{12, +1}, {9, +1}, {8, +1}, {0, +1}, {5, -1}, {3, +1}, {6, -1}}},  // 13 A#m: A#m E#m D#m C# Ab F# Bb
    {{{13, 0}, {10, +1}, {9, 0}, {1, 0}, {5, 0}, {4, 0}, {6, 0}}},  // 14 Bm: Bm F#m Em D A G B
    {{{7, 0}, {11, 0}, {10, 0}, {2, -1}, {6, -1}, {5, -1}, {0, 0}}},  // 15 Cm: Cm Gm Fm Eb Bb Ab C
    {{{7, +1}, {11, +1}, {10, +1}, {2, 0}, {6, 0}, {5, 0}, {0, +1}}},  // 16 C#m: C#m G#m F#m E B A C#
    {{{8, 0}, {12, 0}, {11, 0}, {3, 0}, {0, 0}, {6, -1}, {1, 0}}},  // 17 Dm: Dm Am Gm F C Bb D
    {{{8, +1}, {12, +1}, {11, +1}, {3, +1}, {0, +1}, {6, 0}, {2, -1}}},  // 18 D#m: D#m A#m G#m F# C# B Eb
    {{{9, 0}, {13, 0}, {12, 0}, {4, 0}, {1, 0}, {0, 0}, {2, 0}}},  // 19 Em: Em Bm Am G D C E
    {{{10, 0}, {7, 0}, {13, -1}, {5, -1}, {2, -1}, {0, +1}, {3, 0}}},  // 20 Fm: Fm Cm Bbm Ab Eb C# F
    {{{10, +1}, {7, +1}, {13, 0}, {5, 0}, {2, 0}, {1, 0}, {3, +1}}},  // 21 F#m: F#m C#m Bm A E D F#
    {{{11, 0}, {8, 0}, {7, 0}, {6, -1}, {3, 0}, {2, -1}, {4, 0}}},  // 22 Gm: Gm Dm Cm Bb F Eb G
    {{{11, +1}, {8, +1}, {7, +1}, {6, 0}, {3, +1}, {2, 0}, {5, -1}}},  // 23 G#m: G#m D#m C#m B F# E Ab
};
// clang-format on

TEST(RelatedKeySpelling, SpellsTheSevenRelatedKeysOfAll24Keys) {
    for (int key = 0; key < 24; ++key) {
        for (int r = 0; r < kRelatedKeyCount; ++r) {
            const RelatedKey related = kRelatedOrder[r];
            SCOPED_TRACE(testing::Message() << "key " << key << " " << related);
            const KeySpellingResult s = RelatedKeySpelling(related, key);
            EXPECT_EQ(s.kind, kSpellings[key].related[r].kind);
            EXPECT_EQ(s.shift, kSpellings[key].related[r].shift);
        }
    }
}

TEST(RelatedKeySpelling, KeysOutsideTheTableSpellAsKeyZero) {
    for (int key : {24, -1, 100}) {
        for (RelatedKey related : kRelatedOrder) {
            const KeySpellingResult s = RelatedKeySpelling(related, key);
            EXPECT_EQ(s.kind, kSpellings[0].related[static_cast<int>(related)].kind)
                << key << related;
            EXPECT_EQ(s.shift, 0) << key << related;
        }
    }
}

// Degrees I to VII of one table.
struct TableCase {
    RelatedKey related;
    Four degrees[7];
};

// clang-format off
const TableCase kKeyZeroTables[kRelatedKeyCount] = {
    {O, {{60, 64, 67, 71}, {62, 65, 69, 60}, {64, 67, 71, 62}, {65, 69, 60, 64}, {67, 71, 62, 65}, {69, 60, 64, 67}, {71, 62, 65, 69}}},
    {D, {{67, 71, 62, 66}, {69, 60, 64, 67}, {71, 62, 66, 69}, {60, 64, 67, 71}, {62, 66, 69, 60}, {64, 67, 71, 62}, {66, 69, 60, 64}}},
    {S, {{65, 69, 60, 64}, {67, 70, 62, 65}, {69, 60, 64, 67}, {70, 62, 65, 69}, {60, 64, 67, 70}, {62, 65, 69, 60}, {64, 67, 70, 62}}},
    {R, {{69, 60, 64, 68}, {71, 62, 65, 69}, {60, 64, 68, 71}, {62, 65, 69, 60}, {64, 68, 71, 62}, {65, 69, 60, 64}, {68, 71, 62, 65}}},
    {DR, {{64, 67, 71, 63}, {66, 69, 60, 64}, {67, 71, 63, 66}, {69, 60, 64, 67}, {71, 63, 66, 69}, {60, 64, 67, 71}, {63, 66, 69, 60}}},
    {SR, {{62, 65, 69, 61}, {64, 67, 70, 62}, {65, 69, 61, 64}, {67, 70, 62, 65}, {69, 61, 64, 67}, {70, 62, 65, 69}, {61, 64, 67, 70}}},
    {P, {{60, 63, 67, 71}, {62, 65, 68, 60}, {63, 67, 71, 62}, {65, 68, 60, 63}, {67, 71, 62, 65}, {68, 60, 63, 67}, {71, 62, 65, 68}}},
};
// clang-format on

void ExpectTables(const KeyTables& built, const TableCase (&tables)[kRelatedKeyCount]) {
    for (const TableCase& table : tables) {
        for (int d = 1; d <= 7; ++d) {
            EXPECT_EQ(Notes(ChordFor(built, table.related, d)), table.degrees[d - 1])
                << table.related << " degree " << d;
        }
    }
}

TEST(BuildKeyTables, CMajorWithTheStartUpFrame) {
    HarmonyRig rig;
    BuildKeyTables(rig.tables, rig.frame, 0);
    ExpectTables(rig.tables, kKeyZeroTables);
}

TEST(BuildKeyTables, KeysOutsideTheTableBuildAsCMajor) {
    for (int key : {24, -1, 2147483647}) {
        HarmonyRig rig;
        BuildKeyTables(rig.tables, rig.frame,
                       5);  // something else first, so a kept table would show
        BuildKeyTables(rig.tables, rig.frame, key);
        SCOPED_TRACE(key);
        ExpectTables(rig.tables, kKeyZeroTables);
    }
}

struct ChordCase {
    int rangeNote;
    int key;
    RelatedKey related;
    int degree;
    Four chord;
};

TEST(BuildKeyTables, SpellingDecidesWhereTheNotesFallInTheFrame) {
    const ChordCase cases[] = {
        // A minor: harmonic minor, G sharp throughout; its parallel is A major.
        {60, 12, O, 1, {69, 60, 64, 68}},
        {60, 12, O, 2, {71, 62, 65, 69}},
        {60, 12, O, 3, {60, 64, 68, 71}},
        {60, 12, O, 4, {62, 65, 69, 60}},
        {60, 12, O, 5, {64, 68, 71, 62}},
        {60, 12, O, 6, {65, 69, 60, 64}},
        {60, 12, O, 7, {68, 71, 62, 65}},
        {60, 12, P, 1, {69, 61, 64, 68}},
        {60, 12, P, 5, {64, 68, 71, 62}},
        // E-flat major is E major moved down.
        {60, 3, O, 1, {63, 67, 70, 62}},
        {60, 3, O, 2, {65, 68, 60, 63}},
        {60, 3, O, 5, {70, 62, 65, 68}},
        {60, 3, O, 6, {60, 63, 67, 70}},
        // C sharp major from C, its dominant from G (not A flat): the root lies at 80, not 68.
        {69, 1, O, 1, {73, 77, 80, 72}},
        {69, 1, O, 5, {80, 72, 75, 78}},
        {69, 1, D, 1, {80, 72, 75, 79}},
        {69, 0, O, 1, {72, 76, 79, 71}},
        {69, 0, O, 5, {79, 71, 74, 77}},
        // The subdominant of A-flat major is D-flat spelled from D: its seventh C is the frame's
        // 60, where a C-sharp spelling would have put it at 72.
        {60, 8, S, 1, {61, 65, 68, 60}},
        // The frame of range note 107 keeps every note below 128.
        {107, 0, O, 6, {117, 108, 112, 115}},
    };
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.rangeNote << " key " << c.key << " "
                                        << c.related << c.degree);
        HarmonyRig rig;
        SetPitchFrame(rig.frame, c.rangeNote);
        BuildKeyTables(rig.tables, rig.frame, c.key);
        EXPECT_EQ(Notes(ChordFor(rig.tables, c.related, c.degree)), c.chord);
    }
}

TEST(BuildKeyTables, ReadsTheFrameOfTheLastNaturalRangeNote) {
    HarmonyRig rig;
    SetPitchFrame(rig.frame, 61);  // a black key: the start-up frame stays
    BuildKeyTables(rig.tables, rig.frame, 0);
    ExpectTables(rig.tables, kKeyZeroTables);

    SetPitchFrame(rig.frame, 69);
    BuildKeyTables(rig.tables, rig.frame, 0);
    SetPitchFrame(rig.frame, 60);  // moving the frame alone does not touch built tables
    EXPECT_EQ(Notes(ChordFor(rig.tables, O, 1)), (Four{72, 76, 79, 71}));
}

TEST(BuildRelatedKeyTable, ReplacesOnlyItsOwnTable) {
    HarmonyRig rig;
    BuildKeyTables(rig.tables, rig.frame, 0);
    BuildRelatedKeyTable(rig.tables, rig.frame, D, 12,
                         KeySpelling(12).kind);  // the dominant of A minor: E minor
    EXPECT_EQ(Notes(ChordFor(rig.tables, D, 1)), (Four{64, 67, 71, 63}));
    EXPECT_EQ(Notes(ChordFor(rig.tables, D, 5)), (Four{71, 63, 66, 69}));
    EXPECT_EQ(Notes(ChordFor(rig.tables, O, 5)), (Four{67, 71, 62, 65}));
    EXPECT_EQ(Notes(ChordFor(rig.tables, S, 1)), (Four{65, 69, 60, 64}));
}

TEST(ChordFor, DegreesOutsideOneToSevenHaveNoChord) {
    HarmonyRig rig;
    BuildKeyTables(rig.tables, rig.frame, 0);
    for (int degree : {0, 8, -1})
        EXPECT_EQ(Notes(ChordFor(rig.tables, O, degree)), (Four{0, 0, 0, 0}));
}

TEST(ChordFor, EveryTableIsZeroBeforeTheFirstBuild) {
    HarmonyRig rig;
    for (RelatedKey related : kRelatedOrder) {
        EXPECT_EQ(Notes(ChordFor(rig.tables, related, 1)), (Four{0, 0, 0, 0})) << related;
    }
}

}  // namespace
