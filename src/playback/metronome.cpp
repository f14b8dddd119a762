#include "playback/metronome.h"

#include <algorithm>
#include <mutex>

#include "audio/monotonic_clock.h"
#include "midi/channels.h"
#include "playback/engine.h"
#include "playback/playback_lock.h"
#include "playback/tick_deadlines.h"
#include "playback/timer_thread.h"

namespace {

// Lock held. Keeps the list earliest first; a click due with one already listed goes after it.
void Schedule(Metronome& metronome, const PendingClick& click) {
    int at = metronome.pendingCount;
    for (; at > 0 && metronome.pending[at - 1].dueNs > click.dueNs; --at) {
        metronome.pending[at] = metronome.pending[at - 1];
    }
    metronome.pending[at] = click;
    ++metronome.pendingCount;
}

// Lock held. Drops the beats not yet struck; the releases of those struck stay, in order.
void DropStrikes(Metronome& metronome) {
    int kept = 0;
    for (int i = 0; i < metronome.pendingCount; ++i) {
        if (metronome.pending[i].velocity == 0) metronome.pending[kept++] = metronome.pending[i];
    }
    metronome.pendingCount = kept;
}

// Any thread, lock held. The clicks go on channel 10, the percussion channel of General MIDI,
// where a note is a drum sound and no program change is needed. Nothing else in the stream uses
// that channel (the parts are on 1 and 2, the keyboard on 3, the preview on 4), so with the
// metronome off the stream is exactly as it was.
void SendClick(Engine& engine, const PendingClick& click) {
    MidiOutShortMsgAt(engine.midi,
                      ShortMessage(0x90 + kClickChannel - 1, click.note, click.velocity),
                      click.dueNs);
}

// Timer thread, lock held. Asks the one-shot for the earliest pending click.
void ArmForEarliest(Engine& engine) REQUIRES(engine.playbackLock) {
    if (engine.metronome.pendingCount > 0)
        engine.timer.ArmOneShot(engine.metronome.oneShot, engine.metronome.pending[0].dueNs);
}

// Lock held. A strike's release, its length after it.
void ScheduleRelease(Metronome& metronome, const PendingClick& strike) {
    Schedule(metronome, PendingClick{strike.dueNs + strike.lengthNs, strike.note, 0});
}

// Timer thread, lock held. A beat at `dueNs`. Velocity 0 is silence: no click.
void Beat(Engine& engine, std::int64_t tickNs, std::int64_t dueNs, bool first)
    REQUIRES(engine.playbackLock) {
    const int velocity = std::clamp(TextToInt(engine.doc.trebleVelocity), 0, 127);
    if (velocity == 0) return;
    StrikePercussion(engine, tickNs, dueNs, first ? kFirstBeatNote : kOtherBeatNote, velocity,
                     kClickLengthNs);
}

// The one-shot's thread. Sends every click due by `dueNs`, each with its own due time, and asks
// for the next.
void FireClicks(void* context, std::int64_t dueNs) {
    Engine& engine = *static_cast<Engine*>(context);
    const PlaybackLockHold locked(engine);  // the list is shared with the ticks
    Metronome& metronome = engine.metronome;
    while (metronome.pendingCount > 0 && metronome.pending[0].dueNs <= dueNs) {
        const PendingClick click = metronome.pending[0];
        std::copy(metronome.pending + 1, metronome.pending + metronome.pendingCount,
                  metronome.pending);
        --metronome.pendingCount;
        SendClick(engine, click);
        if (click.velocity > 0) ScheduleRelease(metronome, click);  // the slot just freed
    }
    ArmForEarliest(engine);
}

}  // namespace

// Timer thread, lock held. Struck now when it is the tick's own, otherwise listed for its time.
// Its release is listed once it is struck, so a strike dropped before its time leaves no release
// behind.
void StrikePercussion(Engine& engine, std::int64_t tickNs, std::int64_t dueNs, int note,
                      int velocity, std::int64_t lengthNs) {
    Metronome& metronome = engine.metronome;
    if (metronome.pendingCount == Metronome::kCapacity) return;
    const PendingClick click{dueNs, static_cast<std::uint8_t>(note),
                             static_cast<std::uint8_t>(velocity), lengthNs};
    if (dueNs == tickNs) {
        SendNoteOn(engine.midi, kClickChannel, click.note, click.velocity);  // at the tick's time
        ScheduleRelease(metronome, click);
    } else {
        Schedule(metronome, click);
    }
}

void ArmPercussion(Engine& engine) {
    ArmForEarliest(engine);
}

std::int64_t TickNs() {
    const std::int64_t due = TickDueNs();
    return due != 0 ? due : MonotonicNowNs();
}

std::int64_t TickPeriodNs(const Engine& engine) {
    const int periodMs = engine.ramp.periodMs > 0 ? engine.ramp.periodMs : engine.playback.periodMs;
    return ScaledPeriodNs(static_cast<std::int64_t>(periodMs) * kNsPerMs,
                          engine.timer.PeriodScale());
}

unsigned PercussionOneShot(Engine& engine) {
    unsigned oneShot = kNoTimer;
    {
        const PlaybackLockHold locked(engine);
        oneShot = engine.metronome.oneShot;
    }
    if (oneShot != kNoTimer) return oneShot;
    oneShot = engine.timer.CreateOneShot(FireClicks, &engine);
    const PlaybackLockHold locked(engine);
    engine.metronome.oneShot = oneShot;
    return oneShot;
}

void SetMetronome(Engine& engine, bool on) {
    const unsigned oneShot = on ? PercussionOneShot(engine) : kNoTimer;
    const PlaybackLockHold locked(engine);
    Metronome& metronome = engine.metronome;
    // Without a one-shot (no thread to be had) a beat between ticks could not be sent: stay off.
    metronome.on = on && oneShot != kNoTimer;
    if (!metronome.on) DropStrikes(metronome);
}

bool MetronomeOn(Engine& engine) {
    const PlaybackLockHold locked(engine);
    return engine.metronome.on;
}

// Timer thread, lock held. A block tick is half a measure: beat j of `beats` lies 2j / beats
// slots after the even slot that starts the measure.
void ClickBlockTick(Engine& engine, int slot) {
    const int beats = engine.pattern.beats;
    if (!engine.metronome.on || beats < 1) return;
    const std::int64_t tickNs = TickNs();
    const std::int64_t periodNs = TickPeriodNs(engine);
    const int half = slot % 2;
    for (int j = 0; j < beats; ++j) {
        const int at = 2 * j - half * beats;  // in units of periodNs / beats from this tick
        if (at < 0 || at >= beats) continue;
        Beat(engine, tickNs, tickNs + periodNs * at / beats, j == 0);
    }
    ArmForEarliest(engine);
}

// Timer thread, lock held. An arpeggio tick is one eighth note, and every beat is a whole number
// of eighths, so each beat falls on a tick.
void ClickArpeggioStep(Engine& engine, int step) {
    const int beats = engine.pattern.beats;
    const int steps = engine.pattern.steps;
    if (!engine.metronome.on || beats < 1 || steps < beats) return;
    if (step % (steps / beats) != 0) return;
    const std::int64_t tickNs = TickNs();
    Beat(engine, tickNs, tickNs, step == 0);
    ArmForEarliest(engine);
}

void DropClickStrikes(Engine& engine) {
    const PlaybackLockHold locked(engine);
    DropStrikes(engine.metronome);
}

// Window thread, lock held.
void DropPendingClicks(Engine& engine) {
    engine.metronome.pendingCount = 0;
}
