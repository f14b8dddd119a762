// Start, stop and re-arm: the one periodic timer and the playback counters.
#include "playback/control.h"

#include <algorithm>

#include "harmony/pitch_frame.h"
#include "midi/channels.h"
#include "playback/clock_out.h"
#include "playback/count_in.h"
#include "playback/engine.h"
#include "playback/meter.h"
#include "playback/metronome.h"
#include "playback/playback_lock.h"
#include "playback/ramp.h"
#include "playback/rebuild.h"
#include "playback/takes.h"
#include "playback/ticks.h"

// The tick never reads `arpeggio`, so no lock.
void CopyCheckBox(Engine& engine, bool arpeggioChecked) {
    engine.doc.arpeggio.set(arpeggioChecked ? "1" : "0");
}

void SendWindowMessage(Engine& engine, unsigned message) {
    if (message == WM_STOPPLAYBACK) StopPlayback(engine);
}

namespace {

// Window thread. A part's program change at Play, kept in the take as sent.
void SendPartProgram(Engine& engine, int channel, int program) {
    const std::uint32_t message = ShortMessage(0xC0 + ((channel - 1) & 0x0F), program, 0);
    MidiOutShortMsg(engine.midi, message);
    if (engine.takes == nullptr) return;
    RecordTakeWindow(*engine.takes, MonotonicNowNs(), static_cast<std::uint8_t>(message & 0xFF),
                     static_cast<std::uint8_t>((message >> 8) & 0xFF), 0);
}

}  // namespace

void StopPlayback(Engine& engine) {
    KillPlaybackTimer(engine);  // lock not held: the kill waits for a running tick
    ClearPlayhead(engine.playhead);
    {
        const PlaybackLockHold locked(engine);
        engine.counters.slot = 0;
        engine.counters.step = 0;
        engine.counters.previousSlot = 0;
        engine.countIn.ticksLeft = 0;
        RestartRamp(engine, true);
        ClearStruckLowNotes(engine.counters.lowNotes, engine.midi.resets.load());
        DropPendingClicks(engine);
        ClockOutStop(engine);
    }
    engine.playback.playing = 0;
    if (engine.takes != nullptr) EndTake(*engine.takes, MonotonicNowNs());
    MidiOutResetAll(engine.midi);  // Stop also ends a held play-along key
}

void StartPlayback(Engine& engine, bool arpeggioChecked) {
    SendWindowMessage(engine, WM_STOPPLAYBACK);
    SetPitchFrame(engine.frame, TextToInt(engine.doc.rangeNote));
    {
        const PlaybackLockHold locked(engine);
        ResolveEngineProgression(engine);
        engine.playback.periodMs = StepPeriod(engine.doc).value_or(0);
        VoiceEngineProgression(engine);
        BeginCountIn(engine, arpeggioChecked);
        // Play starts at the loop range's first slot (0 without a range).
        engine.counters.slot = engine.range.first;
        engine.counters.previousSlot = engine.range.first;
        RestartRamp(engine, true);
    }
    if (engine.playback.playing != 1) {
        CopyCheckBox(engine, arpeggioChecked);
        if (engine.takes != nullptr) BeginTake(*engine.takes, MonotonicNowNs());
        SendPartProgram(engine, kTrebleChannel, WireProgram(engine.doc.trebleProgram));
        SendPartProgram(engine, kBassChannel, WireProgram(engine.doc.bassProgram));
        MidiOutPlayAlongProgram(engine.midi, WireProgram(engine.doc.trebleProgram));
        ArmTimer(engine, arpeggioChecked);
        if (engine.takes != nullptr) NoteTakeSettings(*engine.takes, TakeSettingsOf(engine));
    }
    engine.playback.playing = 1;
}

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
    DropClickStrikes(engine);  // the beats still to come were on the old timer's grid
    {
        const PlaybackLockHold locked(engine);
        RestartRamp(engine, false);  // armed at the theme's tempo
    }
    if (state.periodMs < 1) return;
    if (arpeggioChecked) {
        int steps = 0;
        {
            const PlaybackLockHold locked(engine);  // the pattern is the ticks' to read
            steps = engine.pattern.steps;
        }
        const auto stepPeriod = ArpeggioStepPeriod(state.periodMs, steps);
        if (!stepPeriod) return;
        state.periodMs = *stepPeriod;
        state.timerId = engine.timer.TimeSetEvent(state.periodMs, ArpeggioTickEntry, &engine);
    } else {
        state.timerId = engine.timer.TimeSetEvent(state.periodMs, BlockTickEntry, &engine);
    }
}

void ArmTimerFirstAt(Engine& engine, bool arpeggioChecked, std::int64_t firstNs) {
    PlaybackState& state = engine.playback;
    if (state.timerId != kNoTimer) KillPlaybackTimer(engine);
    DropClickStrikes(engine);
    {
        const PlaybackLockHold locked(engine);
        RestartRamp(engine, false);
    }
    // Measured after the kill, which waits for the old timer's thread.
    const std::int64_t untilNs = firstNs - MonotonicNowNs();
    state.periodMs = static_cast<int>(std::max<std::int64_t>((untilNs + 500'000) / 1'000'000, 1));
    state.timerId = engine.timer.TimeSetEvent(
        state.periodMs, arpeggioChecked ? ArpeggioTickEntry : BlockTickEntry, &engine);
}
