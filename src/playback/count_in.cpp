#include "playback/count_in.h"

#include <algorithm>
#include <mutex>

#include "playback/metronome.h"
#include "playback/playback_lock.h"

void SetCountIn(Engine& engine, int measures) {
    const int clamped = std::clamp(measures, 0, kMaxCountInMeasures);
    // The sticks between ticks need the one-shot of the channel-10 list.
    const bool room = clamped == 0 || PercussionOneShot(engine) != kNoTimer;
    const PlaybackLockHold locked(engine);
    engine.countIn.measures = room ? clamped : 0;
}

int CountInMeasures(Engine& engine) {
    const PlaybackLockHold locked(engine);
    return engine.countIn.measures;
}

void BeginCountIn(Engine& engine, bool arpeggio) {
    const int ticksPerMeasure = arpeggio ? engine.pattern.steps : 2;
    engine.countIn.ticksLeft =
        engine.pattern.beats > 0 ? engine.countIn.measures * ticksPerMeasure : 0;
}

// Beat j of `beats` lies at j / beats of the measure and tick t starts at t / ticksPerMeasure of
// it, as the metronome places its beats. The ticks left count down to the last one of the last
// measure, so the count-in ends on a bar line whatever happened to the mode meanwhile.
bool CountInTick(Engine& engine, int ticksPerMeasure) {
    CountIn& countIn = engine.countIn;
    if (countIn.ticksLeft <= 0) return false;
    const int tick = ticksPerMeasure - 1 - (countIn.ticksLeft - 1) % std::max(ticksPerMeasure, 1);
    --countIn.ticksLeft;
    const long long beats = engine.pattern.beats;
    if (beats < 1 || ticksPerMeasure < 1) return true;
    const std::int64_t periodNs = TickPeriodNs(engine);
    const std::int64_t tickNs = TickNs();
    for (int j = 0; j < beats; ++j) {
        const long long at = j * static_cast<long long>(ticksPerMeasure) - tick * beats;
        if (at < 0 || at >= beats) continue;
        StrikePercussion(engine, tickNs, tickNs + periodNs * at / beats, kStickNote,
                         j == 0 ? kAccentedStickVelocity : kStickVelocity, kClickLengthNs);
    }
    ArmPercussion(engine);
    return true;
}

long long CountInTicksLeft(const Engine& engine) {
    return engine.countIn.ticksLeft;
}
