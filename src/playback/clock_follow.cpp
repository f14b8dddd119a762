#include "playback/clock_follow.h"

#include <cmath>

#include "document/meters.h"
#include "midi/clock_in.h"
#include "playback/clock_out.h"
#include "playback/meter.h"
#include "playback/control.h"
#include "playback/follow_tick.h"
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

bool FollowingClock(const Engine& engine) {
    return engine.sync.source == SyncSource::Clock && engine.clockIn != nullptr &&
           engine.clockIn->running.load(std::memory_order_acquire);
}

void ClockFollowTick(Engine& engine, bool arpeggio, std::int64_t tickNs) {
    const Meter* meter = MeterAt(engine.pattern.meter);
    if (!FollowingClock(engine) || meter == nullptr) return;
    const int clocksPerTick = ClocksPerTick(*meter, arpeggio);
    const ClockPosition clock = ClockInPosition(*engine.clockIn);
    if (!clock.known || clock.periodNs <= 0) {
        // The clock began anew (a silence the window has not yet seen): the theme's period.
        std::optional<int> period = HalfMeasureMs(engine.ramp.themeBpm, *meter);
        if (period && arpeggio) period = ArpeggioStepPeriod(*period, engine.pattern.steps);
        if (period) engine.timer.ChangePeriodFromTick(*period);
        return;
    }
    // The clock this tick stands at, to the nearest tick's worth, and the time of the next.
    const double at = static_cast<double>(clock.clock + 1) +
                      (static_cast<double>(tickNs) - clock.nextDueNs) / clock.periodNs;
    const double thisTick = std::round(at / clocksPerTick) * clocksPerTick;
    const double nextNs =
        clock.nextDueNs + (thisTick + clocksPerTick - (clock.clock + 1)) * clock.periodNs;
    // The cell counts the meter's own beats (a half note in 2 / 2, a dotted quarter in 6 / 8).
    FollowNextTickAt(engine, tickNs, nextNs, 60e9 / (24 * clock.periodNs) * 2 / meter->eighthsPerBeat);
}
