#include "playback/ramp.h"

#include <algorithm>
#include <mutex>

#include "document/meters.h"
#include "playback/meter.h"
#include "playback/playback_lock.h"

void SetRamp(Engine& engine, int everyPasses, int step, int limit) {
    const PlaybackLockHold locked(engine);
    RampSettings& ramp = engine.ramp.settings;
    ramp.everyPasses = std::clamp(everyPasses, 0, kMaxRampPasses);
    ramp.step = std::clamp(step, 1, kMaxRampStep);
    ramp.limit = limit <= 0 ? kMaxRampBpm : std::clamp(limit, 1, kMaxRampBpm);
}

RampSettings RampOf(Engine& engine) {
    const PlaybackLockHold locked(engine);
    return engine.ramp.settings;
}

void RestartRamp(Engine& engine, bool countAgain) {
    Ramp& ramp = engine.ramp;
    if (countAgain) ramp.passes = 0;
    ramp.themeBpm = TextToInt(engine.doc.bpm);
    ramp.bpm = 0;
    ramp.periodMs = 0;
    ramp.shownBpm.store(0, std::memory_order_relaxed);
}

int RampTempoOfPass(const RampSettings& ramp, int bpm, long long pass) {
    if (ramp.everyPasses < 1 || bpm >= ramp.limit) return bpm;
    const long long steps = pass / ramp.everyPasses;
    return static_cast<int>(std::min<long long>(bpm + steps * ramp.step, ramp.limit));
}

void RampPassEnded(Engine& engine, bool arpeggio) {
    Ramp& ramp = engine.ramp;
    if (ramp.settings.everyPasses < 1) return;
    ++ramp.passes;
    const int before = ramp.bpm > 0 ? ramp.bpm : ramp.themeBpm;
    const int after = RampTempoOfPass(ramp.settings, ramp.themeBpm, ramp.passes);
    const Meter* meter = MeterAt(engine.pattern.meter);
    if (after == before || meter == nullptr || after < 1) return;
    std::optional<int> period = HalfMeasureMs(after, *meter);
    if (arpeggio && period) period = ArpeggioStepPeriod(*period, engine.pattern.steps);
    if (!period) return;
    engine.timer.ChangePeriodFromTick(*period);
    ramp.bpm = after;
    ramp.periodMs = *period;
    ramp.shownBpm.store(after, std::memory_order_relaxed);
}

std::optional<int> RampTempoShown(const Engine& engine) {
    const int shown = engine.ramp.shownBpm.load(std::memory_order_relaxed);
    return shown > 0 ? std::optional<int>(shown) : std::nullopt;
}
