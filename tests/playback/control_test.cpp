// Play, Stop, the check box and re-arming, driven through the hand-fired timer.
#include "playback/control.h"

#include <gtest/gtest.h>

#include "playback/edits.h"
#include "playback/ticks.h"
#include "playback_rig.h"
#include "theme_fixtures.h"

namespace {

// Checks what starting, stopping and switching modes send as MIDI messages, and what they leave in
// the engine's timer, counters and document. A test gets a new rig holding the small theme, calls
// a control function, then reads the messages with Take or runs ticks with Fire. Fire hands back
// only what its ticks sent and leaves nothing for Take, so the calls must follow the order in
// which the messages are expected. The armed tick and the assertions work on the same engine, so
// the counters show where the next tick will go on.
class ControlTest : public ::testing::Test {
  protected:
    ControlTest() { SetSmallTheme(rig.engine.doc); }
    // Must stay ahead of engine and timer: they are references into it, and members are
    // initialised in the order they are declared.
    PlaybackRig rig;
    Engine& engine = rig.engine;
    ManualTimer& timer = rig.timer;
};

// Status 0x90 is a note on channel 1, the chord, and 0x91 one on channel 2, the bass; velocity 0
// is a release. Four chord notes are released though only three are struck, and the first tick
// after Play already sends these releases.
const Stream kBlockSlot0{{0x91, 48, 0},   {0x91, 48, 90},  {0x90, 60, 0},
                         {0x90, 64, 0},   {0x90, 67, 0},   {0x90, 71, 0},
                         {0x90, 60, 100}, {0x90, 64, 100}, {0x90, 67, 100}};
// The releases match those of kBlockSlot0 because they belong to slot 0, the one before. They
// precede the strikes, as 67 and 71 are in both lists and a later release would cut the new chord.
const Stream kBlockSlot1{{0x91, 48, 0},   {0x91, 59, 90},  {0x90, 60, 0},
                         {0x90, 64, 0},   {0x90, 67, 0},   {0x90, 71, 0},
                         {0x90, 67, 100}, {0x90, 71, 100}, {0x90, 62, 100}};
const Stream kArpeggioSlot0Step0{{0x91, 48, 0}, {0x91, 48, 90}, {0x90, 48, 0}, {0x90, 48, 100}};

TEST_F(ControlTest, PlayInBlockModeSendsTheProgramsThenTicksEveryStepPeriod) {
    StartPlayback(engine, false);
    EXPECT_EQ(rig.Take(), (Stream{kResetMark, {0xC0, 40, 0}, {0xC1, 32, 0}}));
    EXPECT_EQ(engine.playback.playing, 1);
    EXPECT_EQ(engine.doc.arpeggio, "0");
    ASSERT_TRUE(timer.armed());
    // At 120 beats a minute a 4/4 measure lasts 2000 ms, and a block chord takes half of it.
    EXPECT_EQ(timer.periodMs(), 1000);
    EXPECT_EQ(timer.tick(), &BlockTickEntry);
    EXPECT_EQ(engine.playback.timerId, timer.id());
    EXPECT_EQ(rig.Fire(), kBlockSlot0);
    EXPECT_EQ(rig.Fire(), kBlockSlot1);
}

TEST_F(ControlTest, PlayWithTheCheckBoxArmsTheArpeggioAtItsStepPeriod) {
    StartPlayback(engine, true);
    EXPECT_EQ(rig.Take(), (Stream{kResetMark, {0xC0, 40, 0}, {0xC1, 32, 0}}));
    EXPECT_EQ(engine.doc.arpeggio, "1");
    // Eight steps share the 2000 ms measure: 2000 / 8 = 250 ms.
    EXPECT_EQ(timer.periodMs(), 250);
    EXPECT_EQ(engine.playback.periodMs, 250);
    EXPECT_EQ(timer.tick(), &ArpeggioTickEntry);
    EXPECT_EQ(rig.Fire(), kArpeggioSlot0Step0);
}

TEST_F(ControlTest, PlayTwiceStopsAndStartsOverAtSlotZero) {
    StartPlayback(engine, false);
    rig.Fire(2);
    StartPlayback(engine, false);
    // What slot 1 left sounding is released, the programs go out again, the timer is new.
    EXPECT_EQ(rig.Take(), (Stream{{0x90, 62, 0},
                                  {0x90, 67, 0},
                                  {0x90, 71, 0},
                                  {0x91, 59, 0},
                                  kResetMark,
                                  {0xC0, 40, 0},
                                  {0xC1, 32, 0}}));
    EXPECT_EQ(timer.armCount(), 2u);
    EXPECT_EQ(rig.Fire(), kBlockSlot0);
}

TEST_F(ControlTest, StopWhileStoppedOnlyResets) {
    SendWindowMessage(engine, WM_STOPPLAYBACK);
    EXPECT_EQ(rig.Take(), (Stream{kResetMark}));
    EXPECT_EQ(timer.armCount(), 0u);
    EXPECT_EQ(engine.playback.playing, 0);
}

TEST_F(ControlTest, StopKillsTheTimerAndZeroesTheCounters) {
    StartPlayback(engine, true);
    // Eight steps finish slot 0 and three more go into slot 1, so slot and step have both left
    // zero before the Stop.
    rig.Fire(11);
    SendWindowMessage(engine, WM_STOPPLAYBACK);
    EXPECT_FALSE(timer.armed());
    EXPECT_EQ(engine.playback.playing, 0);
    EXPECT_EQ(engine.counters.slot, 0);
    EXPECT_EQ(engine.counters.step, 0);
    EXPECT_EQ(engine.counters.previousSlot, 0);
    EXPECT_EQ(rig.Sounding(), Stream{});
}

TEST_F(ControlTest, TheCheckBoxWhileStoppedStartsNothing) {
    ToggleArpeggio(engine, true);
    EXPECT_EQ(rig.Take(), (Stream{kResetMark}));
    EXPECT_EQ(timer.armCount(), 0u);
    EXPECT_EQ(engine.playback.playing, 0);
    EXPECT_EQ(engine.doc.arpeggio, "1");
}

TEST_F(ControlTest, TheCheckBoxWhilePlayingSwitchesModeAtTheSameSlotAndStep) {
    StartPlayback(engine, false);
    // One block tick plays slot 0 and moves the slot counter to 1 with the step still 0; the
    // arpeggio takes over from there.
    rig.Fire();
    rig.Take();
    ToggleArpeggio(engine, true);
    EXPECT_EQ(rig.Take(),
              (Stream{{0x90, 60, 0}, {0x90, 64, 0}, {0x90, 67, 0}, {0x91, 48, 0}, kResetMark}));
    EXPECT_EQ(timer.tick(), &ArpeggioTickEntry);
    EXPECT_EQ(timer.periodMs(), 250);
    // Slot 1, step 0, after slot 0: an odd slot with another low note moves channel 2.
    EXPECT_EQ(rig.Fire(), (Stream{{0x91, 48, 0}, {0x91, 59, 90}, {0x90, 59, 100}}));
    // The arpeggio tick moved the step from 0 to 1. Going back to block chords keeps both
    // counters, where a Stop would clear them.
    ToggleArpeggio(engine, false);
    EXPECT_EQ(timer.tick(), &BlockTickEntry);
    EXPECT_EQ(timer.periodMs(), 1000);
    EXPECT_EQ(engine.counters.slot, 1);
    EXPECT_EQ(engine.counters.step, 1);
}

TEST_F(ControlTest, ATempoChangeGoesOnFromTheSameStepAtTheNewPeriod) {
    StartPlayback(engine, true);
    // Steps 0 to 2 are played, so step 3 is next. Halving the tempo from 120 to 60 doubles the
    // period from 250 to 500 ms.
    rig.Fire(3);
    ApplyTempo(engine, 60, true);
    EXPECT_EQ(rig.Take(), Stream{}) << "no note is cut";
    EXPECT_EQ(timer.periodMs(), 500);
    EXPECT_EQ(engine.doc.bpm, "60");
    EXPECT_EQ(rig.Fire(), (Stream{{0x90, 64, 0}, {0x90, 64, 60}}));  // step 3 of slot 0
}

// Two cases lack a usable tempo and the third a usable meter; each gives a period of 0, and then
// no timer is armed. Playing still becomes 1, which lets ApplyTempo arm the tick later without
// another Play.
TEST_F(ControlTest, WithoutAStepPeriodNothingIsArmedUntilOneIsSet) {
    const struct {
        const char* bpm;
        const char* meter;
    } cases[] = {{"0", "8"}, {"-5", "8"}, {"120", "10"}};
    for (const auto& c : cases) {
        PlaybackRig fresh;
        Engine& e = fresh.engine;
        SetSmallTheme(e.doc);
        e.doc.bpm.set(c.bpm);
        e.doc.meter.set(c.meter);
        StartPlayback(e, false);
        EXPECT_EQ(fresh.Take(), (Stream{kResetMark, {0xC0, 40, 0}, {0xC1, 32, 0}}))
            << c.bpm << " " << c.meter;
        EXPECT_EQ(e.playback.playing, 1);
        EXPECT_EQ(e.playback.periodMs, 0);
        EXPECT_FALSE(fresh.timer.armed());
        // A valid tempo and meter arm the tick that the check box chose.
        e.doc.meter.set("8");
        ApplyTempo(e, 120, false);
        EXPECT_EQ(fresh.timer.periodMs(), 1000);
        EXPECT_EQ(fresh.Fire(), kBlockSlot0);
    }
}

TEST_F(ControlTest, StopForgetsTheLowNoteHeldSinceTheLastEvenSlot) {
    StartPlayback(engine, true);
    rig.Fire(2 * 8 + 1);  // step 0 of slot 2 made its low note 53 the held one
    // Play while playing stops first, and that must drop the held note, or step 0 would send one
    // more release than a first start does.
    StartPlayback(engine, true);
    rig.Take();
    EXPECT_EQ(rig.Fire(), kArpeggioSlot0Step0) << "no release of 53 after the restart";
}

}  // namespace
