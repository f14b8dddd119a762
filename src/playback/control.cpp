// Start, stop and re-arm: the one periodic timer and the playback counters.
#include "playback/control.h"

#include <climits>

#include "harmony/pitch_frame.h"
#include "harmony/resolve.h"
#include "harmony/voicing.h"
#include "playback/channels.h"
#include "playback/edits.h"
#include "playback/meter.h"
#include "playback/playback_lock.h"
#include "playback/ticks.h"
#include "shell/engine.h"

namespace {

// Window thread. The program on the wire is the text's number less one; a text below the int
// range reads as INT_MIN, which has no number below it (the output clamps it to 0 anyway).
int WireProgram(const FieldText& text) {
    const int program = TextToInt(text);
    return program > INT_MIN ? program - 1 : program;
}

}  // namespace

// Window thread.
void SendWindowMessage(Engine& engine, unsigned message) {
    if (message == WM_STOPPLAYBACK) StopPlayback(engine);
}

// Window thread.
void StopPlayback(Engine& engine) {
    KillPlaybackTimer(engine);  // lock not held: the kill waits for a running tick
    {
        const auto locked = HoldPlaybackLock(engine);
        engine.playback.slot = 0;
        engine.playback.step = 0;
        engine.playback.previousSlot = 0;
        ClearStruckLowNotes(engine.playback.lowNotes, engine.midi.resets.load());
    }
    engine.playback.playing = 0;
    MidiOutResetAll(engine.midi);  // Stop also ends a held play-along key
}

// Window thread.
void StartPlayback(Engine& engine, bool arpeggioChecked) {
    SendWindowMessage(engine, WM_STOPPLAYBACK);
    SetPitchFrame(engine.frame, TextToInt(engine.doc.rangeNote));
    {
        const auto locked = HoldPlaybackLock(engine);
        ResolveProgression(engine);
        engine.playback.periodMs = StepPeriod(engine.doc).value_or(0);
        VoiceProgression(engine);
    }
    if (engine.playback.playing != 1) {
        CopyCheckBox(engine, arpeggioChecked);
        SendProgramChange(engine.midi, kTrebleChannel, WireProgram(engine.doc.trebleProgram));
        SendProgramChange(engine.midi, kBassChannel, WireProgram(engine.doc.bassProgram));
        ArmTimer(engine, arpeggioChecked);
    }
    engine.playback.playing = 1;
}

// Window thread.
void RearmTimer(Engine& engine, bool arpeggioChecked) {
    KillPlaybackTimer(engine);  // lock not held: the kill waits for a running tick
    engine.playback.periodMs = StepPeriod(engine.doc).value_or(0);
    if (engine.playback.playing == 1) ArmTimer(engine, arpeggioChecked);
}

// Window thread. Without a step period (periodMs 0) nothing is armed; playback stays marked as
// running and a later re-arm with a valid period starts the ticks.
void ArmTimer(Engine& engine, bool arpeggioChecked) {
    PlaybackState& state = engine.playback;
    if (state.timerId != kNoTimer) KillPlaybackTimer(engine);  // at most one timer
    if (state.periodMs < 1) return;
    if (arpeggioChecked) {
        const auto stepPeriod = ArpeggioStepPeriod(state.periodMs, engine.pattern.steps);
        if (!stepPeriod) return;
        state.periodMs = *stepPeriod;
        state.timerId = engine.timer.TimeSetEvent(state.periodMs, ArpeggioTickEntry, &engine);
    } else {
        state.timerId = engine.timer.TimeSetEvent(state.periodMs, BlockTickEntry, &engine);
    }
}
