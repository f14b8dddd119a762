// Arpeggios: the low note at the first step of a slot, the pattern's notes after it, channel 2's
// doubling of the low note, and the release of low notes left sounding by odd slots.
#include <gtest/gtest.h>

#include "playback/ticks.h"
#include "playback_rig.h"
#include "slot_fixtures.h"

namespace {

class ArpeggioTickTest : public ::testing::Test {
  protected:
    ArpeggioTickTest() {
        SetAllSlots(rig.engine, kEmpty);
        rig.engine.doc.trebleVelocity.set("100");
        rig.engine.doc.bassVelocity.set("90");
        rig.engine.pattern = ThreeEightPattern(100);
    }
    Stream Ticks(int n) {
        rig.Take();
        for (int i = 0; i < n; ++i) ArpeggioTick(rig.engine);
        return rig.Take();
    }
    PlaybackRig rig;
};

TEST_F(ArpeggioTickTest, FourFourOverTwoSlots) {
    rig.engine.pattern = FourFourPattern(100);
    SetSlot(rig.engine, 0, kO1_0);
    SetSlot(rig.engine, 1, kO5_1);
    // Notes 48 55 60 64 72 67 64 60 at 100 100 80 60 100 80 60 80; each step first releases what
    // the same step struck in the slot before (here the slot itself: nothing sounds yet).
    EXPECT_EQ(Ticks(8), (Stream{{0x90, 48, 0},
                                {0x90, 48, 100},
                                {0x90, 55, 0},
                                {0x90, 55, 100},
                                {0x90, 60, 0},
                                {0x90, 60, 80},
                                {0x90, 64, 0},
                                {0x90, 64, 60},
                                {0x90, 72, 0},
                                {0x90, 72, 100},
                                {0x90, 67, 0},
                                {0x90, 67, 80},
                                {0x90, 64, 0},
                                {0x90, 64, 60},
                                {0x90, 60, 0},
                                {0x90, 60, 80}}));
    EXPECT_EQ(rig.engine.counters.slot, 1);
    EXPECT_EQ(rig.engine.counters.step, 0);
    EXPECT_EQ(rig.engine.counters.previousSlot, 0);
    // An odd slot strikes its low note (71 - 12) without releasing the last one.
    EXPECT_EQ(Ticks(8), (Stream{{0x90, 59, 100},
                                {0x90, 55, 0},
                                {0x90, 62, 100},
                                {0x90, 60, 0},
                                {0x90, 67, 80},
                                {0x90, 64, 0},
                                {0x90, 71, 60},
                                {0x90, 72, 0},
                                {0x90, 79, 100},
                                {0x90, 67, 0},
                                {0x90, 74, 80},
                                {0x90, 64, 0},
                                {0x90, 71, 60},
                                {0x90, 60, 0},
                                {0x90, 67, 80}}));
    EXPECT_EQ(rig.engine.counters.previousSlot, 1);
}

TEST_F(ArpeggioTickTest, LowNoteOfEachInversion) {
    const struct {
        std::uint8_t inversion;
        int low;
    } cases[] = {
        {0, 53}, {1, 59}, {2, 62}, {3, 53}};  // voices 65 71 74; a seventh in the bass uses 65
    for (const auto& c : cases) {
        PlaybackRig fresh;
        fresh.engine.doc.trebleVelocity.set("100");
        fresh.engine.pattern = ThreeEightPattern(100);
        SetSlot(fresh.engine, 0, kO57_3);
        fresh.engine.resolved[0].inversion = c.inversion;
        ArpeggioTick(fresh.engine);
        EXPECT_EQ(fresh.Take(), (Stream{{0x90, c.low, 0}, {0x90, c.low, 100}}))
            << "inversion " << int(c.inversion);
    }
}

TEST_F(ArpeggioTickTest, AnEmptySlotSendsNothingAndTheNextChordReleasesStepByStep) {
    SetSlot(rig.engine, 0, kO1_0);
    SetSlot(rig.engine, 2, kP4_0);
    Ticks(3);
    EXPECT_EQ(Ticks(3), Stream{});
    EXPECT_EQ(rig.engine.counters.previousSlot, 0)
        << "an empty slot never becomes the previous one";
    EXPECT_EQ(Ticks(3),
              (Stream{{0x90, 48, 0},
                      {0x90, 53, 100},  // one release: 48 is both low(p) and the held note
                      {0x90, 64, 0},
                      {0x90, 68, 80},
                      {0x90, 67, 0},
                      {0x90, 72, 100}}));
    EXPECT_EQ(rig.engine.counters.previousSlot, 2);
}

TEST_F(ArpeggioTickTest, ChannelTwoDoublesTheLowNoteWhenTheProgramsDiffer) {
    rig.engine.doc.bassProgram.set("33");
    rig.engine.doc.trebleProgram.set("1");
    SetSlot(rig.engine, 0, kO1_0);  // low 48
    SetSlot(rig.engine, 1, kO1_0);  // odd, same low: channel 2 holds on
    SetSlot(rig.engine, 2, kO5_1);  // low 59
    SetSlot(rig.engine, 3, kO1_0);  // odd, another low: channel 2 moves
    // At an even slot the channel-2 messages come first.
    EXPECT_EQ(Ticks(1), (Stream{{0x91, 48, 0}, {0x91, 48, 90}, {0x90, 48, 0}, {0x90, 48, 100}}));
    Ticks(2);
    EXPECT_EQ(Ticks(1), (Stream{{0x90, 48, 100}}));
    Ticks(2);
    EXPECT_EQ(OnChannel(Ticks(6), 2),
              (Stream{{0x91, 48, 0}, {0x91, 59, 90}, {0x91, 59, 0}, {0x91, 48, 90}}));
}

TEST_F(ArpeggioTickTest, EqualProgramTextsLeaveChannelTwoSilent) {
    rig.engine.doc.bassProgram.set("1");
    rig.engine.doc.trebleProgram.set("1");
    SetSlot(rig.engine, 0, kO1_0);
    SetSlot(rig.engine, 1, kO5_1);
    SetSlot(rig.engine, 2, kP4_0);
    EXPECT_EQ(OnChannel(Ticks(3 * kSlotCount), 2), Stream{});
}

TEST_F(ArpeggioTickTest, AnEvenSlotReleasesTheLowNoteAnOddSlotLeftSounding) {
    const struct {
        const char* what;
        SlotNotes slot1;
        Stream step0OfSlot2;
    } cases[] = {
        {"odd chord between", kO5_1, {{0x90, 59, 0}, {0x90, 48, 0}, {0x90, 53, 100}}},
        {"empty slot between", kEmpty, {{0x90, 48, 0}, {0x90, 53, 100}}},
        // Struck twice, so released twice.
        {"odd chord with the same low note",
         kO1_0,
         {{0x90, 48, 0}, {0x90, 48, 0}, {0x90, 53, 100}}},
    };
    for (const auto& c : cases) {
        PlaybackRig fresh;
        Engine& e = fresh.engine;
        SetAllSlots(e, kEmpty);
        e.doc.trebleVelocity.set("100");
        e.pattern = ThreeEightPattern(100);
        SetSlot(e, 0, kO1_0);
        SetSlot(e, 1, c.slot1);
        SetSlot(e, 2, kP4_0);
        for (int i = 0; i < 6; ++i) ArpeggioTick(e);
        fresh.Take();
        ArpeggioTick(e);
        EXPECT_EQ(fresh.Take(), c.step0OfSlot2) << c.what;
    }
}

// An odd slot releases the low note of the odd slot before it (also across an empty even slot),
// never the even slot's, which rings on under it.
TEST_F(ArpeggioTickTest, AnOddSlotReleasesTheLowNoteOfTheOddSlotBefore) {
    const struct {
        const char* what;
        SlotNotes slot0;
        SlotNotes slot2;
        Stream step0OfSlot3;
        Stream lowNotesSounding;  // of 48, 53 and 59, after that step
    } cases[] = {
        {"only odd slots hold chords",
         kEmpty,
         kEmpty,
         {{0x90, 59, 0}, {0x90, 48, 100}},
         {{0x90, 48, 1}}},
        {"an empty even slot between",
         kP4_0,
         kEmpty,
         {{0x90, 59, 0}, {0x90, 48, 100}},
         {{0x90, 48, 1}, {0x90, 53, 1}}},
        {"an even chord between", kEmpty, kP4_0, {{0x90, 48, 100}}, {{0x90, 48, 1}, {0x90, 53, 1}}},
    };
    for (const auto& c : cases) {
        PlaybackRig fresh;
        Engine& e = fresh.engine;
        SetAllSlots(e, kEmpty);
        e.doc.trebleVelocity.set("100");
        e.pattern = ThreeEightPattern(100);
        SetSlot(e, 0, c.slot0);
        SetSlot(e, 1, kO5_1);
        SetSlot(e, 2, c.slot2);
        SetSlot(e, 3, kO1_0);
        for (int i = 0; i < 9; ++i) ArpeggioTick(e);
        fresh.Take();
        ArpeggioTick(e);
        EXPECT_EQ(fresh.Take(), c.step0OfSlot3) << c.what;
        Stream low;
        for (const Msg& m : fresh.Sounding()) {
            if (m.data1 == 48 || m.data1 == 53 || m.data1 == 59) low.push_back(m);
        }
        EXPECT_EQ(low, c.lowNotesSounding) << c.what;
    }
}

TEST_F(ArpeggioTickTest, NoLowNoteHangsAcrossOddSlots) {
    rig.engine.pattern = FourFourPattern(100);
    for (int p = 0; p < kSlotCount; ++p) SetSlot(rig.engine, p, p % 2 == 0 ? kO1_0 : kO5_1);
    Ticks(2 * kSlotCount * 8);
    // Two passes later only the last two slots sound: the low notes of slots 14 and 15 and the
    // seven pattern notes of slot 15.
    EXPECT_EQ(rig.Sounding(), (Stream{{0x90, 48, 1},
                                      {0x90, 59, 1},
                                      {0x90, 62, 1},
                                      {0x90, 67, 2},
                                      {0x90, 71, 2},
                                      {0x90, 74, 1},
                                      {0x90, 79, 1}}));
}

TEST_F(ArpeggioTickTest, NotesAbove127FoldAnOctaveDownAndStillPair) {
    rig.engine.pattern = FourFourPattern(100);
    SetSlot(rig.engine, 0, kO6_0At107);
    const Stream firstSlot = Ticks(8);
    EXPECT_EQ(firstSlot, (Stream{{0x90, 105, 0},
                                 {0x90, 105, 100},
                                 {0x90, 112, 0},
                                 {0x90, 112, 100},
                                 {0x90, 117, 0},
                                 {0x90, 117, 80},
                                 {0x90, 120, 0},
                                 {0x90, 120, 60},
                                 {0x90, 117, 0},
                                 {0x90, 117, 100},  // 117 + 12 = 129
                                 {0x90, 124, 0},
                                 {0x90, 124, 80},
                                 {0x90, 120, 0},
                                 {0x90, 120, 60},
                                 {0x90, 117, 0},
                                 {0x90, 117, 80}}));
    // 117 and 120 come back within the slot, so each strike of them takes the one before it back.
    const Stream sounding{
        {0x90, 105, 1}, {0x90, 112, 1}, {0x90, 117, 1}, {0x90, 120, 1}, {0x90, 124, 1}};
    EXPECT_EQ(rig.Sounding(), sounding);
    Ticks(kSlotCount * 8);  // the next pass releases every note it strikes again
    EXPECT_EQ(rig.Sounding(), sounding);
    MidiOutReset(rig.engine.midi);
    EXPECT_EQ(rig.Sounding(), Stream{});
}

}  // namespace
