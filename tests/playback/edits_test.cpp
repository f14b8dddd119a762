// The edits after a confirmed dialog, a program button or an opened theme: what they send, and
// what the running timer plays after them.
#include "playback/edits.h"

#include <gtest/gtest.h>

#include <functional>

#include "playback/control.h"
#include "playback/ticks.h"
#include "playback_rig.h"
#include "theme_fixtures.h"

namespace {

// Checks the edits a user can make to the document: which messages each one sends at once, and
// whether the running timer goes on, is armed again or stays off. The edits fall into groups by
// how far they disturb playback. Program, chord, key and range edits silence what sounds but leave
// the timer alone, velocity and arpeggio meter changes also go back to step 0, and tempo or block
// meter changes only alter the period. Most tests therefore play a little, empty the recorded
// stream, make the edit, then compare both the edit's own messages and the next tick.
class EditsTest : public ::testing::Test {
  protected:
    EditsTest() { SetSmallTheme(rig.engine.doc); }
    PlaybackRig rig;
    Engine& engine = rig.engine;
    ManualTimer& timer = rig.timer;
};

// What a reset sends after block slot 0 (O1/0) struck its chord and bass.
const Stream kResetAfterBlockSlot0{
    {0x90, 60, 0}, {0x90, 64, 0}, {0x90, 67, 0}, {0x91, 48, 0}, kResetMark};

// The document holds programs as text from 1 to 128 while the message carries one less: stepping
// bass 5 up stores 6 and sends 5. When the step cannot change the number no program is sent, but
// the reset still goes out.
TEST_F(EditsTest, ProgramStep) {
    const struct {
        Part part;
        int direction;
        const char* before;
        const char* after;
        Stream sent;
    } cases[] = {
        {Part::Bass, +1, "5", "6", {kResetMark, {0xC1, 5, 0}}},
        {Part::Treble, -1, "41", "40", {kResetMark, {0xC0, 39, 0}}},
        {Part::Bass, +1, "128", "128", {kResetMark}},  // at the limits only the reset
        {Part::Treble, -1, "1", "1", {kResetMark}},
        {Part::Treble, +1, "0", "1", {kResetMark, {0xC0, 0, 0}}},  // only a theme file holds 0
        {Part::Bass, -1, "0", "0", {kResetMark}},
        {Part::Treble, +1, "127", "128", {kResetMark, {0xC0, 127, 0}}},
    };
    for (const auto& c : cases) {
        PlaybackRig fresh;
        // A reference into the fresh document, so the text read after StepProgram is the one it
        // stored.
        FieldText& text =
            c.part == Part::Bass ? fresh.engine.doc.bassProgram : fresh.engine.doc.trebleProgram;
        text.set(c.before);
        StepProgram(fresh.engine, c.part, c.direction);
        EXPECT_EQ(text, c.after) << c.before << " " << c.direction;
        EXPECT_EQ(fresh.Take(), c.sent) << c.before << " " << c.direction;
    }
}

TEST_F(EditsTest, AProgramStepWhilePlayingSilencesAndTheTimerGoesOn) {
    StartPlayback(engine, false);
    rig.Fire();
    rig.Take();
    StepProgram(engine, Part::Treble, +1);
    Stream expected = kResetAfterBlockSlot0;
    expected.push_back({0xC0, 41, 0});
    EXPECT_EQ(rig.Take(), expected);
    // Still the one arming from Play: the step neither stops the timer nor moves the counters, so
    // slot 1 follows in its turn.
    EXPECT_EQ(timer.armCount(), 1u);
    EXPECT_EQ(rig.Fire(), (Stream{{0x91, 48, 0},
                                  {0x91, 59, 90},
                                  {0x90, 60, 0},
                                  {0x90, 64, 0},
                                  {0x90, 67, 0},
                                  {0x90, 71, 0},
                                  {0x90, 67, 100},
                                  {0x90, 71, 100},
                                  {0x90, 62, 100}}))
        << "slot 1 plays at the next tick";
}

TEST_F(EditsTest, PreviewPlaysTheRangeNoteOnChannelFour) {
    // The argument counts from 0, so 40 goes out unchanged in the program change although the list
    // shows it as 041. The release ahead of it ends an earlier preview, and the program must be
    // set before the strike that is to sound with it.
    PreviewInstrument(engine, 40);  // "041 - Violin"
    EXPECT_EQ(rig.Take(), (Stream{{0x93, 60, 0}, {0xC3, 40, 0}, {0x93, 60, 80}}));
    PreviewInstrument(engine, 0);
    EXPECT_EQ(rig.Take(), (Stream{{0x93, 60, 0}, {0xC3, 0, 0}, {0x93, 60, 80}}));
    StopPreview(engine);
    EXPECT_EQ(rig.Take(), (Stream{{0x93, 60, 0}}));
    engine.doc.rangeNote.set("72");  // read afresh for every message
    StopPreview(engine);
    EXPECT_EQ(rig.Take(), (Stream{{0x93, 72, 0}}));
}

TEST_F(EditsTest, InstrumentOkStoresAndSendsTheChosenProgram) {
    const struct {
        Part part;
        Msg programChange;
    } cases[] = {{Part::Bass, {0xC1, 40, 0}}, {Part::Treble, {0xC0, 40, 0}}};
    for (const auto& c : cases) {
        PlaybackRig fresh;
        SetSmallTheme(fresh.engine.doc);
        // The small theme's treble program is already 41, the value that choosing 40 stores.
        // Starting from 1 makes the store visible in the treble case and shows in the bass case
        // that the other part is left alone.
        fresh.engine.doc.trebleProgram.set("1");
        PreviewInstrument(fresh.engine, 40);
        fresh.Take();
        // One higher is stored than is sent: choosing 40 writes 41 into the document.
        ApplyProgram(fresh.engine, c.part, 40);
        // The reset takes the preview note too; the preview's own release follows it.
        EXPECT_EQ(fresh.Take(),
                  (Stream{{0x93, 60, 0}, kResetMark, {0x93, 60, 0}, c.programChange}));
        EXPECT_EQ(fresh.engine.doc.bassProgram, c.part == Part::Bass ? "41" : "33");
        EXPECT_EQ(fresh.engine.doc.trebleProgram, c.part == Part::Treble ? "41" : "1");
    }
}

TEST_F(EditsTest, InstrumentOkWithoutASelectionKeepsTheProgram) {
    // A number no program can have: if the edit rewrote or clamped the text instead of keeping it,
    // the comparison below would fail.
    engine.doc.bassProgram.set("200");
    // With no selection the program change is left out, but the reset and the release of the
    // preview note are sent all the same.
    ApplyProgram(engine, Part::Bass, std::nullopt);
    EXPECT_EQ(rig.Take(), (Stream{kResetMark, {0x93, 60, 0}}));
    EXPECT_EQ(engine.doc.bassProgram, "200");
}

TEST_F(EditsTest, RebuildingEditsSilenceOnceAndTheNextTickPlaysTheNewNotes) {
    const struct {
        const char* what;
        std::function<void(Engine&)> edit;
        // The releases are worked out from the rebuilt slot 0, not from the notes that were
        // struck. In A minor they are 57 and 69, 60, 64, 68, though 48 and 60, 64, 67 had sounded;
        // the edit's own reset has already released those.
        Stream slot1;  // block slot 1 after the edit: releases of slot 0 and strikes as rebuilt
    } cases[] = {
        {"chord dialog: P4/0 into measure 1, second half",
         [](Engine& e) { ApplyChordCode(e, 11, "P4/0"); },
         {{0x91, 48, 0},
          {0x91, 53, 90},
          {0x90, 60, 0},
          {0x90, 64, 0},
          {0x90, 67, 0},
          {0x90, 71, 0},
          {0x90, 65, 100},
          {0x90, 68, 100},
          {0x90, 60, 100}}},
        {"key dialog: A minor",
         [](Engine& e) { ApplyKey(e, 12); },
         {{0x91, 57, 0},
          {0x91, 56, 90},
          {0x90, 69, 0},
          {0x90, 60, 0},
          {0x90, 64, 0},
          {0x90, 68, 0},
          {0x90, 64, 100},
          {0x90, 68, 100},
          {0x90, 71, 100}}},
        {"range dialog: 69",
         [](Engine& e) { ApplyRangeNote(e, 69); },
         {{0x91, 60, 0},
          {0x91, 59, 90},
          {0x90, 72, 0},
          {0x90, 76, 0},
          {0x90, 79, 0},
          {0x90, 71, 0},
          {0x90, 79, 100},
          {0x90, 71, 100},
          {0x90, 74, 100}}},
        {"key dialog with nothing chosen",
         [](Engine& e) { ApplyKey(e, std::nullopt); },
         {{0x91, 48, 0},
          {0x91, 59, 90},
          {0x90, 60, 0},
          {0x90, 64, 0},
          {0x90, 67, 0},
          {0x90, 71, 0},
          {0x90, 67, 100},
          {0x90, 71, 100},
          {0x90, 62, 100}}},
    };
    // Every case starts one tick into block mode, with slot 0 sounding and slot 1 next. With range
    // note 69 the notes 60, 64, 67 and 62 move up an octave to 72, 76, 79 and 74, while 71 stays
    // where it is.
    for (const auto& c : cases) {
        PlaybackRig fresh;
        SetSmallTheme(fresh.engine.doc);
        StartPlayback(fresh.engine, false);
        fresh.Fire();
        fresh.Take();
        c.edit(fresh.engine);
        // The stream ends in exactly one reset mark, so an edit that rebuilds several things must
        // not silence once for each of them. Choosing no key silences too.
        EXPECT_EQ(fresh.Take(), kResetAfterBlockSlot0) << c.what;
        // The timer keeps its period and its place in time, so the edit is heard at the next tick
        // and not at once.
        EXPECT_EQ(fresh.timer.armCount(), 1u) << c.what;
        EXPECT_EQ(fresh.Fire(), c.slot1) << c.what;
    }
}

TEST_F(EditsTest, AChordCodeIsStoredInTheSlotItsCodeNames) {
    // The tens digit is the measure from 1 and the units digit its half, 0 or 1. So 81 is the
    // second half of measure 8: secondHalves[7], or slot 15 counted from 0.
    ApplyChordCode(engine, 81, "O57/3");
    EXPECT_EQ(engine.doc.secondHalves[7], "O57/3");
    ApplyChordCode(engine, 91, "O1/0");  // names no slot: nothing stored, the rest still runs
    // Slots 0 to 2 hold the small theme's chords and 15 the new one, so these twelve must still be
    // empty.
    for (int p = 3; p < 15; ++p) EXPECT_EQ(SlotText(engine.doc, p), "0") << p;
    // One reset for each call, the refused code included; with nothing sounding there are no
    // releases before them.
    EXPECT_EQ(rig.Take(), (Stream{kResetMark, kResetMark}));
    // The code was also resolved into notes for the ticks, not merely stored as text.
    EXPECT_EQ(engine.resolved[15].bass, 53);
}

TEST_F(EditsTest, AVelocityChangeRestartsTheArpeggioAtStepZero) {
    StartPlayback(engine, true);
    rig.Fire(8 + 3);  // slot 1, three steps in
    rig.Take();
    ApplyVelocity(engine, Part::Treble, 80);
    const Stream reset = rig.Take();
    // Calling back() on an empty stream is undefined, so the test has to end here if nothing was
    // sent.
    ASSERT_FALSE(reset.empty());
    EXPECT_EQ(reset.back(), kResetMark);
    EXPECT_EQ(rig.Sounding(), Stream{});
    EXPECT_EQ(engine.doc.trebleVelocity, "80");
    // The step goes back from 3 to 0 but the slot stays at 1, so the current chord's pattern
    // starts over and not the whole theme.
    EXPECT_EQ(engine.counters.step, 0);
    EXPECT_EQ(engine.counters.slot, 1);
    // Step 0 of slot 1 again, then the pattern at the new velocities (80, 80, 60, ...).
    EXPECT_EQ(rig.Fire(3), (Stream{{0x91, 48, 0},
                                   {0x91, 59, 90},
                                   {0x90, 59, 80},
                                   {0x90, 55, 0},
                                   {0x90, 62, 80},
                                   {0x90, 60, 0},
                                   {0x90, 67, 60}}));
    // Each part has its own velocity: the bass change must leave the treble's 80 in place.
    ApplyVelocity(engine, Part::Bass, 70);
    EXPECT_EQ(engine.doc.bassVelocity, "70");
    EXPECT_EQ(engine.doc.trebleVelocity, "80");
}

TEST_F(EditsTest, AMeterChangeInBlockModeDoesNotCutTheChord) {
    StartPlayback(engine, false);
    rig.Fire();
    rig.Take();
    ApplyMeter(engine, 5, false);  // 3/4
    EXPECT_EQ(rig.Take(), Stream{});
    EXPECT_EQ(engine.doc.meter, "5");
    // A 3/4 measure at 120 lasts 1500 ms, and a block chord takes half of it.
    EXPECT_EQ(timer.periodMs(), 750);
    // A new period needs the timer armed again, unlike the edits that only silence. The slot
    // counter is kept, so slot 1 comes next.
    EXPECT_EQ(timer.armCount(), 2u);
    EXPECT_EQ(rig.Fire(), (Stream{{0x91, 48, 0},
                                  {0x91, 59, 90},
                                  {0x90, 60, 0},
                                  {0x90, 64, 0},
                                  {0x90, 67, 0},
                                  {0x90, 71, 0},
                                  {0x90, 67, 100},
                                  {0x90, 71, 100},
                                  {0x90, 62, 100}}));
}

TEST_F(EditsTest, AMeterChangeInArpeggioModeResetsAndStartsThePatternAgain) {
    StartPlayback(engine, true);
    rig.Fire(3);
    rig.Take();
    ApplyMeter(engine, 5, true);  // 3/4: six steps of 2 x 750 / 6 = 250 ms
    const Stream reset = rig.Take();
    ASSERT_FALSE(reset.empty());
    EXPECT_EQ(reset.back(), kResetMark);
    EXPECT_EQ(rig.Sounding(), Stream{});
    EXPECT_EQ(engine.pattern.steps, 6);
    EXPECT_EQ(engine.counters.step, 0);
    EXPECT_EQ(timer.periodMs(), 250);
    // Six ticks from step 0 complete the new pattern and move on to slot 1; with the old eight
    // steps the slot would still be 0.
    rig.Fire(6);
    EXPECT_EQ(engine.counters.slot, 1) << "one slot is now six steps";
}

TEST_F(EditsTest, MeterAndTempoWhileStoppedArmNothing) {
    // While stopped, both edits store their values and work out the period, but only a playing
    // engine gets a timer.
    ApplyMeter(engine, 1, true);
    ApplyTempo(engine, 90, true);
    EXPECT_EQ(timer.armCount(), 0u);
    // 60000 / 90 is 666.67, and the fraction is dropped.
    EXPECT_EQ(engine.playback.periodMs, 666);  // 2/4 at BPM 90: one beat
    EXPECT_EQ(engine.playback.playing, 0);
    EXPECT_EQ(rig.Take(), Stream{});
}

TEST_F(EditsTest, AnOpenedThemeReplacesTheDocumentAndTheRunningTickReadsIt) {
    StartPlayback(engine, false);
    ThemeDocument fresh;
    SetSmallTheme(fresh);
    // Velocities unlike the first theme's 100 and 90 show which document the tick has read.
    fresh.trebleVelocity.set("20");
    fresh.bassVelocity.set("30");
    ReplaceDocument(engine, fresh);
    // The timer armed by Play survives the replacement and starts at slot 0, as no tick has run
    // yet.
    EXPECT_EQ(rig.Fire(), (Stream{{0x91, 48, 0},
                                  {0x91, 48, 30},
                                  {0x90, 60, 0},
                                  {0x90, 64, 0},
                                  {0x90, 67, 0},
                                  {0x90, 71, 0},
                                  {0x90, 60, 20},
                                  {0x90, 64, 20},
                                  {0x90, 67, 20}}));
    // Stop must still find and release the notes struck from the replaced document.
    SendWindowMessage(engine, WM_STOPPLAYBACK);
    EXPECT_FALSE(timer.armed());
    EXPECT_EQ(rig.Sounding(), Stream{});
}

}  // namespace
