// No note is left sounding after Stop, after the output closes, or after a reset in the middle of
// a slot: counted from the recorded stream alone, strike against release, per channel and key.
#include <gtest/gtest.h>

#include <functional>

#include "playback/control.h"
#include "playback/edits.h"
#include "playback_rig.h"

namespace {

// Every kind of slot in one progression: triads and four-note chords in each inversion, empty
// halves at odd and even slots (slot 0 among them), an odd chord after an empty even slot.
const char* const kBusyCodes[kSlotCount] = {"0",     "O57/1", "O1/0",  "O5/3",  "R1/0", "0",
                                            "0",     "D57/2", "O47/3", "SR2/1", "0",    "P4/0",
                                            "DR5/0", "O6/0",  "O27/3", "0"};

struct Theme {
    const char* what;
    bool arpeggio;
    const char* bassProgram;
    const char* rangeNote;
    const char* meter;
};

const Theme kThemes[] = {
    {"block", false, "33", "60", "8"},
    {"block, range 107", false, "33", "107", "8"},
    {"arpeggio, one program", true, "1", "60", "8"},
    {"arpeggio, two programs", true, "33", "60", "8"},
    {"arpeggio 9/8, two programs, range 107", true, "33", "107", "7"},
};

void LoadBusyTheme(Engine& engine, const Theme& theme) {
    SetDocumentDefaults(engine.doc);
    for (int p = 0; p < kSlotCount; ++p) SlotText(engine.doc, p).set(kBusyCodes[p]);
    engine.doc.bassProgram.set(theme.bassProgram);
    engine.doc.rangeNote.set(theme.rangeNote);
    engine.doc.meter.set(theme.meter);
}

// Tick counts that stop at the first tick, in the middle of a slot, and after whole passes.
const int kTickCounts[] = {1, 5, 37, 2 * kSlotCount * 9 + 4};

TEST(StuckNotes, NothingSoundsAfterStop) {
    for (const Theme& theme : kThemes) {
        bool somethingPlayed = false;
        for (int ticks : kTickCounts) {
            PlaybackRig rig;
            LoadBusyTheme(rig.engine, theme);
            StartPlayback(rig.engine, theme.arpeggio);
            rig.Fire(ticks);
            somethingPlayed = somethingPlayed || !rig.Sounding().empty();
            SendWindowMessage(rig.engine, WM_STOPPLAYBACK);
            EXPECT_EQ(rig.Sounding(), Stream{}) << theme.what << ", " << ticks << " ticks";
        }
        EXPECT_TRUE(somethingPlayed) << theme.what;
    }
}

TEST(StuckNotes, NothingSoundsAfterTheOutputCloses) {
    for (const Theme& theme : kThemes) {
        PlaybackRig rig;
        LoadBusyTheme(rig.engine, theme);
        StartPlayback(rig.engine, theme.arpeggio);
        rig.Fire(kTickCounts[2]);
        // The window's way out: timer, reset, close; nothing reaches the back end after that.
        rig.engine.timer.TimeKillEvent(rig.engine.playback.timerId);
        MidiOutReset(rig.engine.midi);
        MidiOutClose(rig.engine.midi);
        SendNoteOn(rig.engine.midi, 1, 60, 100);
        EXPECT_EQ(rig.Sounding(), Stream{}) << theme.what;
    }
}

TEST(StuckNotes, AResetInTheMiddleOfASlotLeavesNothingBehind) {
    const struct {
        const char* what;
        std::function<void(Engine&, bool)> edit;
    } edits[] = {
        {"chord edit", [](Engine& e, bool) { ApplyChordCode(e, 21, "O4/1"); }},
        {"key edit", [](Engine& e, bool) { ApplyKey(e, 5); }},
        {"range edit", [](Engine& e, bool) { ApplyRangeNote(e, 72); }},
        {"velocity edit", [](Engine& e, bool) { ApplyVelocity(e, Part::Treble, 90); }},
        {"program button", [](Engine& e, bool) { StepProgram(e, Part::Treble, +1); }},
        {"instrument dialog", [](Engine& e, bool) { ApplyProgram(e, Part::Bass, 0); }},
        {"check box", [](Engine& e, bool arpeggio) { ToggleArpeggio(e, !arpeggio); }},
        {"meter edit", [](Engine& e, bool arpeggio) { ApplyMeter(e, 3, arpeggio); }},
    };
    for (const Theme& theme : kThemes) {
        for (const auto& edit : edits) {
            PlaybackRig rig;
            LoadBusyTheme(rig.engine, theme);
            StartPlayback(rig.engine, theme.arpeggio);
            rig.Fire(kTickCounts[2]);
            edit.edit(rig.engine, theme.arpeggio);
            const bool keepsSounding = edit.what == std::string("meter edit") && !theme.arpeggio;
            if (!keepsSounding) {
                EXPECT_EQ(rig.Sounding(), Stream{}) << theme.what << ", " << edit.what;
            }
            // Playing on for two passes and stopping leaves nothing either.
            rig.Fire(2 * kSlotCount * 12);
            SendWindowMessage(rig.engine, WM_STOPPLAYBACK);
            EXPECT_EQ(rig.Sounding(), Stream{}) << theme.what << ", " << edit.what << ", then Stop";
        }
    }
}

}  // namespace
