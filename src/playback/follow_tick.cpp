#include "playback/follow_tick.h"

#include <algorithm>
#include <cmath>

#include "document/meters.h"
#include "midi/clock_in.h"
#include "playback/clock_out.h"
#include "playback/meter.h"
#include "playback/link_timeline.h"

namespace {

constexpr double kNsPerMs = 1e6;

// Timer thread, lock held. Link's beats are the meter's own (the tempo cell's), its bar lines a
// measure apart: a block tick is half a measure, an arpeggio step an eighth note.
void LinkFollowTick(Engine& engine, bool arpeggio, std::int64_t tickNs)
    REQUIRES(engine.playbackLock) {
    const Meter* meter = MeterAt(engine.pattern.meter);
    if (meter == nullptr || engine.link == nullptr || engine.link->nextTick == nullptr) return;
    const double quantum = meter->beatsPerMeasure;
    const double tickBeats = arpeggio ? 1.0 / meter->eighthsPerBeat : quantum / 2;
    double nextNs = 0;
    double bpm = 0;
    if (engine.link->nextTick(engine.link->session, tickBeats, quantum, tickNs, nextNs, bpm))
        FollowNextTickAt(engine, tickNs, nextNs, bpm);
}

// Timer thread, lock held. While the clock runs: the next tick on the clock it is due at, the
// nearest whole tick of clocks from this one (half a measure of block chords, an eighth note of
// arpeggios).
void ClockFollowTick(Engine& engine, bool arpeggio, std::int64_t tickNs)
    REQUIRES(engine.playbackLock) {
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

}  // namespace

bool FollowingClock(const Engine& engine) {
    return engine.sync.source == SyncSource::Clock && engine.clockIn != nullptr &&
           engine.clockIn->running.load(std::memory_order_acquire);
}

void SyncFollowTick(Engine& engine, bool arpeggio, std::int64_t tickNs) {
    switch (engine.sync.source) {
        case SyncSource::Clock:
            ClockFollowTick(engine, arpeggio, tickNs);
            return;
        case SyncSource::Link:
            LinkFollowTick(engine, arpeggio, tickNs);
            return;
        default:
            return;
    }
}

bool FollowingAnotherClock(const Engine& engine) {
    return FollowingClock(engine) || (engine.sync.source == SyncSource::Link && engine.link != nullptr);
}

void FollowNextTickAt(Engine& engine, std::int64_t tickNs, double nextNs, double bpm) {
    const double scale = engine.timer.PeriodScale();
    const long periodMs =
        std::lround((nextNs - static_cast<double>(tickNs)) / kNsPerMs / (scale > 0 ? scale : 1));
    const int period = static_cast<int>(std::max(periodMs, 1L));
    engine.timer.ChangePeriodFromTick(period);
    engine.ramp.periodMs = period;  // what falls between ticks divides this period
    engine.rampShown.bpm.store(static_cast<int>(std::lround(bpm)), std::memory_order_relaxed);
}
