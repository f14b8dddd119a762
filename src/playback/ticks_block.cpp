// Block chords: one chord slot per tick, bass on channel 2 and the chord on channel 1.
#include <algorithm>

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

int SoundingCount(const ResolvedSlot& slot) {
    return std::min<int>(slot.count, 4);
}

}  // namespace

void BlockTick(Engine& engine) {
    const PlaybackLockHold locked(engine);  // for the whole tick
    SyncFollowTick(engine, false, TickNs());
    if (CountInTick(engine, 2)) return;
    RampKeyStep(engine);
    PlaybackCounters& state = engine.counters;
    const int s = state.slot;
    ClockOutTick(engine, false, s, 0, TickNs());
    const int p = state.previousSlot;
    const ResolvedSlot& current = engine.resolved[s];
    const ResolvedSlot& previous = engine.resolved[p];
    RecordTick(engine, false, s, 0);
    if (!DrumsPlay(engine)) ClickBlockTick(engine, s);  // a groove stands in for the clicks
    DrumTick(engine, s % 2, 2, InLastMeasure(engine, s, false));

    if (HoldsChord(current)) {
        const int bassVelocity = TextToInt(engine.doc.bassVelocity);
        const int trebleVelocity = TextToInt(engine.doc.trebleVelocity);
        TickNoteOn(engine, kBassChannel, previous.bass, 0);
        TickNoteOn(engine, kBassChannel, current.bass, bassVelocity);
        // All four stored notes: a triad's fourth never sounded, and releasing it does no harm.
        for (int k = 0; k < 4; ++k) TickNoteOn(engine, kTrebleChannel, previous.chord[k], 0);
        for (int k = 0; k < SoundingCount(current); ++k) {
            TickNoteOn(engine, kTrebleChannel, current.chord[k], trebleVelocity);
        }
        state.previousSlot = s;
    } else if (s % 2 == 0 && s != engine.range.first) {
        // An empty first half starts its measure with a rest; an empty second half (or the
        // loop's first slot, 0 unless a range is set) lets the last chord ring on.
        TickNoteOn(engine, kBassChannel, previous.bass, 0);
        for (int k = 0; k < SoundingCount(previous); ++k) {
            TickNoteOn(engine, kTrebleChannel, previous.chord[k], 0);
        }
    }
    PublishPlayhead(engine.playhead, s);
    if (s == engine.range.last) RampPassEnded(engine, false);
    state.slot = NextSlot(engine, s);
    RampKeyHeldRelease(engine);
}

void BlockTickEntry(void* engine, std::int64_t dueNs) {
    const TickDueTime due(dueNs);
    BlockTick(*static_cast<Engine*>(engine));
}
