// Arpeggios: one step of the meter pattern per tick, one chord slot per measure.
#include <cstdint>

#include "midi/channels.h"
#include "playback/clock_out.h"
#include "playback/count_in.h"
#include "playback/drums.h"
#include "playback/engine.h"
#include "playback/follow_tick.h"
#include "playback/loop_range.h"
#include "playback/metronome.h"
#include "playback/play_along.h"
#include "playback/ramp.h"
#include "playback/playback_lock.h"
#include "playback/ticks.h"

namespace {

// Timer thread, lock held. The voiced note that the inversion picks, an octave down. A seventh
// in the bass (index 3) has no voiced entry of its own; the seventh is the lowest voice of a
// four-note chord, so that one is used.
int LowNote(const Engine& engine, int slot) REQUIRES(engine.playbackLock) {
    const int inversion = engine.resolved[slot].inversion;
    const int voice = inversion <= 2 ? inversion : 0;
    return engine.voiced[slot].voiced[voice] - 12;
}

// Timer thread, lock held. The note a step plays over a slot, in int: voiced notes plus +12 can
// pass 127 (the output folds them when sending).
int StepNote(const Engine& engine, int slot, int step) REQUIRES(engine.playbackLock) {
    int voice = engine.pattern.voice[step];
    if (voice < 0 || voice > 2) voice = 0;
    return engine.voiced[slot].voiced[voice] + engine.pattern.octave[step];
}

// Timer thread, lock held. The first step of a slot: the low note, doubled on channel 2 when the
// parts have different programs. Every channel-1 low note is kept on the list of those struck
// until its release, so that each strike is released once: an even slot releases them all, an
// odd slot those of odd slots, while the last even slot's low note rings on under it.
void PlayLowNote(Engine& engine, int s, int p) REQUIRES(engine.playbackLock) {
    MidiOut& midi = engine.midi;
    StruckLowNotes& struck = engine.counters.lowNotes;
    const bool previousHoldsChord = HoldsChord(engine.resolved[p]);
    const int lowS = LowNote(engine, s);
    const int lowP = LowNote(engine, p);
    // The loop's first slot starts afresh as slot 0 does, even when a range starts it on a second
    // half: whatever the range's end left sounding is released.
    const bool even = s % 2 == 0 || s == engine.range.first;
    const auto release = [&engine](int note) { TickNoteOn(engine, kTrebleChannel, note, 0); };

    const std::uint32_t resets = midi.resets.load();
    if (struck.resets != resets) ClearStruckLowNotes(struck, resets);  // the reset released them

    if (engine.doc.bassProgram.view() != engine.doc.trebleProgram.view() &&
        (even || lowP != lowS)) {
        if (previousHoldsChord) TickNoteOn(engine, kBassChannel, lowP, 0);
        TickNoteOn(engine, kBassChannel, lowS, TextToInt(engine.doc.bassVelocity));
    }
    if (even && previousHoldsChord) {
        release(lowP);
        TakeStruckLowNote(struck, lowP);
    }
    ReleaseStruckLowNotes(
        struck, [even](const StruckLowNote& entry) { return even || entry.oddSlot; }, release);
    TickNoteOn(engine, kTrebleChannel, lowS, TextToInt(engine.doc.trebleVelocity));
    AddStruckLowNote(struck, {lowS, !even}, release);
}

}  // namespace

void ArpeggioTick(Engine& engine) {
    const PlaybackLockHold locked(engine);  // for the whole tick
    PlaybackCounters& state = engine.counters;
    const int n = engine.pattern.steps;
    if (n < 1 || n > kMaxPatternSteps) return;  // no pattern (a meter outside the table)
    SyncFollowTick(engine, true, TickNs());
    if (CountInTick(engine, n)) return;
    RampKeyStep(engine);
    const int s = state.slot;
    const int p = state.previousSlot;
    // A step left over from a longer pattern counts as the last step of this one.
    const int k = state.step < n ? state.step : n - 1;
    ClockOutTick(engine, true, s, k, TickNs());
    RecordTick(engine, true, s, k);
    if (!DrumsPlay(engine)) ClickArpeggioStep(engine, k);  // a groove stands in for the clicks
    DrumTick(engine, k, n, InLastMeasure(engine, s, true));

    // The slot stays marked from its step 0 to the next slot's step 0.
    if (k == 0) PublishPlayhead(engine.playhead, s);
    if (HoldsChord(engine.resolved[s])) {
        if (k == 0) {
            PlayLowNote(engine, s, p);
        } else {
            if (HoldsChord(engine.resolved[p]))
                TickNoteOn(engine, kTrebleChannel, StepNote(engine, p, k), 0);
            TickNoteOn(engine, kTrebleChannel, StepNote(engine, s, k), engine.pattern.velocity[k]);
        }
        if (k == n - 1) state.previousSlot = s;
    }

    if (k + 1 < n) {
        state.step = k + 1;
    } else {
        state.step = 0;
        if (s == engine.range.last) RampPassEnded(engine, true);
        state.slot = NextSlot(engine, s);
    }
    RampKeyHeldRelease(engine);
}

void ArpeggioTickEntry(void* engine, std::int64_t dueNs) {
    const TickDueTime due(dueNs);
    ArpeggioTick(*static_cast<Engine*>(engine));
}
