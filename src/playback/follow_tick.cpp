#include "playback/follow_tick.h"

#include <algorithm>
#include <cmath>

#include "document/meters.h"
#include "playback/clock_follow.h"
#include "playback/link_timeline.h"

namespace {

constexpr double kNsPerMs = 1e6;

// Timer thread, lock held. Link's beats are the meter's own (the tempo cell's), its bar lines a
// measure apart: a block tick is half a measure, an arpeggio step an eighth note.
void LinkFollowTick(Engine& engine, bool arpeggio, std::int64_t tickNs) {
    const Meter* meter = MeterAt(engine.pattern.meter);
    if (meter == nullptr || engine.link == nullptr || engine.link->nextTick == nullptr) return;
    const double quantum = meter->beatsPerMeasure;
    const double tickBeats = arpeggio ? 1.0 / meter->eighthsPerBeat : quantum / 2;
    double nextNs = 0;
    double bpm = 0;
    if (engine.link->nextTick(engine.link->session, tickBeats, quantum, tickNs, nextNs, bpm))
        FollowNextTickAt(engine, tickNs, nextNs, bpm);
}

}  // namespace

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
