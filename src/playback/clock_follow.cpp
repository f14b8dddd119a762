#include "playback/clock_follow.h"

#include "midi/clock_in.h"
#include "playback/control.h"
#include "playback/playback_lock.h"

void SetSyncSource(Engine& engine, SyncSource source) {
    bool changed = false;
    {
        const PlaybackLockHold locked(engine);
        changed = engine.sync.source != source;
        engine.sync.source = source;
    }
    if (changed && engine.playback.playing == 1) StopPlayback(engine);
}

SyncSource SyncSourceOf(Engine& engine) {
    const PlaybackLockHold locked(engine);
    return engine.sync.source;
}

bool FollowClockTransport(Engine& engine, bool arpeggioChecked, std::int64_t nowNs) {
    if (engine.clockIn == nullptr || SyncSourceOf(engine) != SyncSource::Clock) return false;
    ClockIn& in = *engine.clockIn;
    ClockInDrainWake(in);
    ClockInEndIfStalled(in, nowNs);
    const bool running = in.running.load(std::memory_order_acquire);
    const bool playing = engine.playback.playing == 1;
    // A clock that starts with its Start has a period from its second clock on: the loop starts
    // then (one clock late); a clock that already ran before the Start starts it on its first.
    if (running && !playing && ClockInPosition(in).known) {
        StartPlayback(engine, arpeggioChecked);
        // The first tick at once, on the clock that just came; each tick then sets the next.
        ArmTimerFirstAt(engine, arpeggioChecked, nowNs);
        return true;
    }
    if (!running && playing) {
        StopPlayback(engine);
        return true;
    }
    return false;
}
