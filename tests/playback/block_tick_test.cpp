// Block chords: which releases and strikes each tick sends, straight from the resolved slots.
#include <gtest/gtest.h>

#include "playback/ticks.h"
#include "playback_rig.h"
#include "slot_fixtures.h"

namespace {

class BlockTickTest : public ::testing::Test {
  protected:
    BlockTickTest() {
        SetAllSlots(rig.engine, kEmpty);
        rig.engine.doc.bassVelocity.set("90");
        rig.engine.doc.trebleVelocity.set("100");
    }
    Stream Tick() {
        rig.Take();
        BlockTick(rig.engine);
        return rig.Take();
    }
    PlaybackRig rig;
};

const Stream kSlot0FirstTick{{0x91, 48, 0},   {0x91, 48, 90},  {0x90, 60, 0},
                             {0x90, 64, 0},   {0x90, 67, 0},   {0x90, 71, 0},
                             {0x90, 60, 100}, {0x90, 64, 100}, {0x90, 67, 100}};
const Stream kReleaseSlot0{{0x91, 48, 0}, {0x90, 60, 0}, {0x90, 64, 0}, {0x90, 67, 0}};

TEST_F(BlockTickTest, OnlySlotZeroHoldsAChord) {
    SetSlot(rig.engine, 0, kO1_0);
    // The first tick releases the chord's own notes (not sounding yet) before striking them;
    // odd slots let it ring, every even slot repeats the releases.
    EXPECT_EQ(Tick(), kSlot0FirstTick);
    for (int s = 1; s < kSlotCount; ++s) {
        EXPECT_EQ(Tick(), s % 2 == 0 ? kReleaseSlot0 : Stream{}) << "slot " << s;
    }
    EXPECT_EQ(Tick(), kSlot0FirstTick) << "the next pass strikes it anew";
    EXPECT_EQ(rig.engine.counters.slot, 1);
    EXPECT_EQ(rig.engine.counters.previousSlot, 0);
}

TEST_F(BlockTickTest, EveryEmptySlotStrikesNothing) {
    Stream pass;
    for (int s = 0; s < kSlotCount; ++s) {
        const Stream tick = Tick();
        pass.insert(pass.end(), tick.begin(), tick.end());
        const Stream expected = s >= 2 && s % 2 == 0
                                    ? Stream{{0x91, 0, 0}, {0x90, 0, 0}, {0x90, 0, 0}, {0x90, 0, 0}}
                                    : Stream{};
        EXPECT_EQ(tick, expected) << "slot " << s;
    }
    EXPECT_TRUE(StillSounding(pass).empty());
}

TEST_F(BlockTickTest, ATriadThenAFourNoteChordThenARest) {
    SetSlot(rig.engine, 0, kO1_0);
    SetSlot(rig.engine, 1, kO57_0);
    Tick();
    // Four stored notes of the triad are released, all four of the new chord struck.
    EXPECT_EQ(Tick(), (Stream{{0x91, 48, 0},
                              {0x91, 55, 90},
                              {0x90, 60, 0},
                              {0x90, 64, 0},
                              {0x90, 67, 0},
                              {0x90, 71, 0},
                              {0x90, 67, 100},
                              {0x90, 71, 100},
                              {0x90, 62, 100},
                              {0x90, 65, 100}}));
    // The empty first half of measure 2 starts with a rest: all four notes of the seventh chord go.
    EXPECT_EQ(Tick(),
              (Stream{{0x91, 55, 0}, {0x90, 67, 0}, {0x90, 71, 0}, {0x90, 62, 0}, {0x90, 65, 0}}));
    EXPECT_EQ(rig.engine.counters.previousSlot, 1);
}

TEST_F(BlockTickTest, TheLastChordOfAPassRingsThroughAnEmptySlotZero) {
    SetSlot(rig.engine, 14, kP4_0);
    SetSlot(rig.engine, 2, kO1_0);
    rig.engine.counters.slot = 14;
    Tick();
    EXPECT_EQ(Tick(), Stream{});  // 15
    EXPECT_EQ(Tick(), Stream{});  // 0
    EXPECT_EQ(Tick(), Stream{});  // 1
    EXPECT_EQ(Tick(), (Stream{{0x91, 53, 0},
                              {0x91, 48, 90},
                              {0x90, 65, 0},
                              {0x90, 68, 0},
                              {0x90, 60, 0},
                              {0x90, 63, 0},
                              {0x90, 60, 100},
                              {0x90, 64, 100},
                              {0x90, 67, 100}}));
}

TEST_F(BlockTickTest, VelocitiesAreReadAtEveryTick) {
    SetSlot(rig.engine, 0, kO1_0);
    SetSlot(rig.engine, 1, kO1_0);
    Tick();
    rig.engine.doc.trebleVelocity.set("64");
    rig.engine.doc.bassVelocity.set("300");  // only a theme file can hold this
    EXPECT_EQ(Tick(), (Stream{{0x91, 48, 0},
                              {0x91, 48, 127},
                              {0x90, 60, 0},
                              {0x90, 64, 0},
                              {0x90, 67, 0},
                              {0x90, 71, 0},
                              {0x90, 60, 64},
                              {0x90, 64, 64},
                              {0x90, 67, 64}}));
}

}  // namespace
