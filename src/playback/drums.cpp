/*
 * Resolves one chosen groove into a groove index for each meter, then turns the current one into
 * timed percussion strikes, tick by tick. The window thread's setters write the choice and volume
 * under the playback lock, which the tick already holds when it reads them. A change of meter
 * therefore needs no new choice, and a new volume applies from the next tick.
 */
#include "playback/drums.h"

#include <algorithm>
#include <mutex>

#include "playback/engine.h"
#include "playback/grooves.h"
#include "playback/metronome.h"
#include "playback/playback_lock.h"

bool SetDrums(Engine& engine, int index) {
    const GrooveLibrary* library = engine.grooves;
    const bool valid =
        library != nullptr && index >= 0 && index < static_cast<int>(library->grooves.size());
    // An invalid index never asks for the one-shot; without one, hits between ticks could not be
    // timed, so nothing is chosen.
    const bool on = valid && PercussionOneShot(engine) != kNoTimer;
    const PlaybackLockHold locked(engine);
    Drums& drums = engine.drums;
    drums.chosen = on ? index : -1;
    for (int meter = 0; meter < kMeterCount; ++meter) {
        drums.forMeter[meter] = -1;
        if (!on) continue;
        const std::vector<int> grooves = GroovesOfMeter(*library, meter);
        if (grooves.empty()) continue;
        // The first groove is the fallback, replaced below by the first of the chosen kind; a
        // meter without grooves keeps -1.
        drums.forMeter[meter] = grooves.front();
        for (const int g : grooves) {
            if (library->grooves[g].kind == library->grooves[index].kind) {
                drums.forMeter[meter] = g;
                break;
            }
        }
    }
    // Choosing none with -1 counts as success, any other rejected index does not.
    return on || index == -1;
}

int DrumsChosen(Engine& engine) {
    const PlaybackLockHold locked(engine);
    return engine.drums.chosen;
}

int DrumsOfMeter(Engine& engine, int meter) {
    const PlaybackLockHold locked(engine);
    return meter >= 0 && meter < kMeterCount ? engine.drums.forMeter[meter] : -1;
}

void SetDrumVolume(Engine& engine, int percent) {
    const PlaybackLockHold locked(engine);
    engine.drums.volume = std::clamp(percent, kMinDrumVolume, kMaxDrumVolume);
}

int DrumVolume(Engine& engine) {
    const PlaybackLockHold locked(engine);
    return engine.drums.volume;
}

std::vector<int> GroovesOfMeter(const GrooveLibrary& library, int meter) {
    std::vector<int> found;
    for (std::size_t i = 0; i < library.grooves.size(); ++i) {
        if (library.grooves[i].meter == meter) found.push_back(static_cast<int>(i));
    }
    return found;
}

bool DrumsPlay(const Engine& engine) {
    const int meter = engine.pattern.meter;
    // The bounds checks come before the array read, and DrumTick indexes without checks of its own
    // on the strength of them.
    return engine.grooves != nullptr && meter >= 0 && meter < kMeterCount &&
           engine.drums.forMeter[meter] >= 0;
}

// Step i of a measure of `steps` lies at i / steps of the measure, and tick t starts at
// t / ticksPerMeasure of it: the tick sounds the steps up to the next tick's start, each at
// (i x ticksPerMeasure - t x steps) / steps periods after the tick.
void DrumTick(Engine& engine, int tick, int ticksPerMeasure, bool lastMeasure) {
    if (!DrumsPlay(engine) || ticksPerMeasure < 1) return;
    const Groove& groove = engine.grooves->grooves[engine.drums.forMeter[engine.pattern.meter]];
    const DrumMeasure& measure = lastMeasure ? groove.fill : groove.measure;
    const long long steps = groove.steps;
    const std::int64_t periodNs = TickPeriodNs(engine);
    const std::int64_t tickNs = TickNs();
    const std::int64_t lengthNs = periodNs * ticksPerMeasure / (2 * steps);
    const int volume = engine.drums.volume;
    for (int h = 0; h < measure.hitCount; ++h) {
        const DrumHit& hit = measure.hits[h];
        // With 16 steps and 2 ticks, step 10 in tick 1 gives 20 - 16 = 4, so it sounds 4/16 of a
        // period after the tick. Step 7 gives -2 and was tick 0's.
        const long long at = hit.step * static_cast<long long>(ticksPerMeasure) - tick * steps;
        if (at < 0 || at >= steps) continue;
        // At least 1, because a note-on with velocity 0 is a release: 5 at 10 percent would round
        // down to 0.
        const int velocity = std::clamp(hit.velocity * volume / 100, 1, 127);
        StrikePercussion(engine, tickNs, tickNs + periodNs * at / steps, hit.note, velocity,
                         lengthNs);
    }
    ArmPercussion(engine);
}
