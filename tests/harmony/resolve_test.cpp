#include "harmony/resolve.h"

#include <gtest/gtest.h>

#include <string>

#include "harmony/key_tables.h"
#include "harmony/pitch_frame.h"
#include "harmony_rig.h"

namespace {

struct SlotCase {
    const char* code;
    Four chord;
    int count;
    int bass;
    int inversion;
};

// Each code is resolved into a slot that held bass 99 and inversion 2 before, so "kept" shows.
constexpr int kOldBass = 99;
constexpr int kOldInversion = 2;

void ExpectResolved(const ResolvedSlots& resolved, int position, const SlotCase& c) {
    const ResolvedSlot& slot = resolved[position];
    EXPECT_EQ(Notes(slot), c.chord);
    EXPECT_EQ(slot.count, c.count);
    EXPECT_EQ(slot.bass, c.bass);
    EXPECT_EQ(slot.inversion, c.inversion);
}

void RunCases(int key, int rangeNote, std::initializer_list<SlotCase> cases) {
    HarmonyRig rig;
    SetPitchFrame(rig.frame, rangeNote);
    BuildKeyTables(rig.tables, rig.frame, key);
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key " << key << " range " << rangeNote << " " << c.code);
        rig.resolved[5].bass = kOldBass;
        rig.resolved[5].inversion = kOldInversion;
        ResolveSlot(rig.resolved, rig.tables, 5, c.code);
        ExpectResolved(rig.resolved, 5, c);
    }
}

TEST(ResolveSlot, CMajorWithTheStartUpFrame) {
    RunCases(0, 60,
             {
                 {"O1/0", {60, 64, 67, 71}, 3, 48, 0},
                 {"O5/1", {67, 71, 62, 65}, 3, 59, 1},
                 {"O5/2", {67, 71, 62, 65}, 3, 50, 2},
                 {"O5/3", {67, 71, 62, 65}, 3, 55, 0},  // a triad has no seventh: root position
                 {"O57/0", {67, 71, 62, 65}, 4, 55, 0},
                 {"O57/3", {67, 71, 62, 65}, 4, 53, 3},
                 {"D57/1", {62, 66, 69, 60}, 4, 54, 1},
                 {"R57/0", {64, 68, 71, 62}, 4, 52, 0},
                 {"P4/0", {65, 68, 60, 63}, 3, 53, 0},
                 {"SR2/1", {64, 67, 70, 62}, 3, 55, 1},
                 {"DR5/0", {71, 63, 66, 69}, 3, 59, 0},
                 {"S47/2", {70, 62, 65, 69}, 4, 53, 2},
                 {"O5x1", {67, 71, 62, 65}, 3, 59, 1},  // the separator is not looked at
                 {"O77/1", {71, 62, 65, 69}, 4, 50, 1},
                 {"O7/1", {71, 62, 65, 69}, 3, 50, 1},
             });
}

TEST(ResolveSlot, OtherKeysAndFrames) {
    RunCases(12, 60,
             {
                 {"O5/0", {64, 68, 71, 62}, 3, 52, 0},
                 {"O57/3", {64, 68, 71, 62}, 4, 50, 3},
                 {"O1/0", {69, 60, 64, 68}, 3, 57, 0},
             });
    RunCases(3, 60, {{"O1/0", {63, 67, 70, 62}, 3, 51, 0}});
    RunCases(1, 69, {{"D1/0", {80, 72, 75, 79}, 3, 68, 0}});
}

TEST(ResolveSlot, MalformedCodes) {
    RunCases(
        0, 60,
        {
            // No chord; the inversion digit still sets bass (8-bit 0 - 12) and inversion.
            {"O8/1", {0, 0, 0, 0}, 3, -12, 1},
            {"O0/0", {0, 0, 0, 0}, 3, -12, 0},
            // No prefix or no degree: no chord, and without an inversion digit the old bass stays.
            {"0", {0, 0, 0, 0}, 3, kOldBass, kOldInversion},
            {"", {0, 0, 0, 0}, 3, kOldBass, kOldInversion},
            {"X5/1", {0, 0, 0, 0}, 3, kOldBass, kOldInversion},
            {"o5/0", {0, 0, 0, 0}, 3, kOldBass, kOldInversion},
            // A degree without a prefix names no related key: no chord, but the digit at 2 counts.
            {"5/1", {0, 0, 0, 0}, 3, -12, 1},
            {"DR", {0, 0, 0, 0}, 3, kOldBass, kOldInversion},
            // A chord that sounds on the bass of whatever the position held before.
            {"O57", {67, 71, 62, 65}, 4, kOldBass, kOldInversion},
            {"O5", {67, 71, 62, 65}, 3, kOldBass, kOldInversion},
            {"O5/4", {67, 71, 62, 65}, 3, kOldBass, kOldInversion},
            {"O57/x", {67, 71, 62, 65}, 4, kOldBass, kOldInversion},
            // With no recognised prefix the reading still starts at position 0: "7" at 1 makes it
            // four notes, and the "1" at 3 is an inversion digit.
            {"X7/1", {0, 0, 0, 0}, 4, -12, 1},
        });
}

TEST(ResolveSlot, KeepsBassAndInversionFromTheSamePositionsLastResolution) {
    HarmonyRig rig;
    BuildKeyTables(rig.tables, rig.frame, 0);
    // After start-up a code without an inversion digit plays the bass of note 0.
    ResolveSlot(rig.resolved, rig.tables, 3, "O57");
    ExpectResolved(rig.resolved, 3, {"O57", {67, 71, 62, 65}, 4, 0, 0});

    ResolveSlot(rig.resolved, rig.tables, 3, "O5/1");
    ResolveSlot(rig.resolved, rig.tables, 4, "O1/2");
    ResolveSlot(rig.resolved, rig.tables, 3, "O57");
    ExpectResolved(rig.resolved, 3, {"O57", {67, 71, 62, 65}, 4, 59, 1});
    ResolveSlot(rig.resolved, rig.tables, 3, "0");
    ExpectResolved(rig.resolved, 3, {"0", {0, 0, 0, 0}, 3, 59, 1});
    ResolveSlot(rig.resolved, rig.tables, 3, "R1");
    ExpectResolved(rig.resolved, 3, {"R1", {69, 60, 64, 68}, 3, 59, 1});
    // The neighbour's values are its own.
    ExpectResolved(rig.resolved, 4, {"O1/2", {60, 64, 67, 71}, 3, 55, 2});
}

TEST(ResolveSlot, ANoteZeroRootCountsAsNoChord) {
    HarmonyRig rig;
    SetPitchFrame(rig.frame, 0);
    BuildKeyTables(rig.tables, rig.frame, 0);
    ResolveSlot(rig.resolved, rig.tables, 0, "O1/0");
    EXPECT_FALSE(HoldsChord(rig.resolved[0]));
    ResolveSlot(rig.resolved, rig.tables, 0, "O5/0");
    EXPECT_TRUE(HoldsChord(rig.resolved[0]));
    EXPECT_EQ(Notes(rig.resolved[0]), (Four{7, 11, 2, 5}));
}

TEST(ResolveSlot, PositionsOutsideTheArrayAreIgnored) {
    HarmonyRig rig;
    BuildKeyTables(rig.tables, rig.frame, 0);
    ResolveSlot(rig.resolved, rig.tables, 16, "O1/0");
    ResolveSlot(rig.resolved, rig.tables, -1, "O1/0");
    for (const ResolvedSlot& slot : rig.resolved) EXPECT_EQ(Notes(slot), (Four{0, 0, 0, 0}));
}

TEST(ResolveProgression, ResolvesTheSixteenSlotsInPlayingOrderFromTheDocumentsKey) {
    HarmonyRig rig;
    ThemeDocument& doc = rig.doc;
    SetDocumentDefaults(doc);
    doc.key.set("12");
    doc.firstHalves[0].set("O1/0");    // position 0
    doc.secondHalves[0].set("O5/1");   // position 1
    doc.firstHalves[1].set("P1/0");    // position 2
    doc.secondHalves[7].set("O57/3");  // position 15
    ResolveProgression(rig.resolved, rig.tables, rig.frame, rig.doc);

    const ResolvedSlots& r = rig.resolved;
    ExpectResolved(rig.resolved, 0, {"O1/0", {69, 60, 64, 68}, 3, 57, 0});
    ExpectResolved(rig.resolved, 1, {"O5/1", {64, 68, 71, 62}, 3, 56, 1});
    ExpectResolved(rig.resolved, 2, {"P1/0", {69, 61, 64, 68}, 3, 57, 0});
    ExpectResolved(rig.resolved, 15, {"O57/3", {64, 68, 71, 62}, 4, 50, 3});
    for (int p = 3; p < 15; ++p) EXPECT_FALSE(HoldsChord(r[p])) << p;

    // The same code in every position resolves alike; a slot set back to "0" falls silent.
    // (The dominant of A minor is E minor: its V is B, D sharp, F sharp, A.)
    for (int p = 0; p < kSlotCount; ++p) SlotText(doc, p).set("D5/2");
    ResolveProgression(rig.resolved, rig.tables, rig.frame, rig.doc);
    for (int p = 0; p < kSlotCount; ++p) {
        ExpectResolved(rig.resolved, p, {"D5/2", {71, 63, 66, 69}, 3, 54, 2});
    }
    SlotText(doc, 9).set("0");
    ResolveProgression(rig.resolved, rig.tables, rig.frame, rig.doc);
    EXPECT_FALSE(HoldsChord(r[9]));
}

TEST(ResolveProgression, AKeyTextOutsideTheTableResolvesAsCMajor) {
    for (const char* key : {"24", "-3", "abc", ""}) {
        SCOPED_TRACE(key);
        HarmonyRig rig;
        SetDocumentDefaults(rig.doc);
        rig.doc.key.set(key);
        rig.doc.firstHalves[0].set("R57/0");
        ResolveProgression(rig.resolved, rig.tables, rig.frame, rig.doc);
        ExpectResolved(rig.resolved, 0, {"R57/0", {64, 68, 71, 62}, 4, 52, 0});
        EXPECT_EQ(rig.doc.key.view(), key);  // the text stays as read
    }
}

}  // namespace
