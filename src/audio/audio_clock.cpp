#include "audio/audio_clock.h"

#include <cmath>
#include <numbers>

namespace {

// A callback this many periods away from where the loop expected it means a stall or a restart
// of the driver: the frames it counted no longer sit where the loop thinks.
constexpr double kRelockPeriods = 4;
// For an output that keeps time: beyond this the callback was held up (or is catching up after
// being held up); the jitter of a running output stays well inside it.
constexpr double kCoastPeriods = 1.5;
// Long enough to coast over a stall of a few hundred milliseconds and the burst that catches up
// after it.
constexpr double kCoastLimitSeconds = 0.33;

// Audio thread: locks the loop on a callback of `frames` frames at `nowNs`.
void Lock(AudioClock& clock, std::int64_t nowNs, int frames) {
    clock.periodFrames = frames;
    clock.e2 = frames / clock.sampleRate * 1e9;
    clock.t0 = static_cast<double>(nowNs);
    clock.t1 = clock.t0 + clock.e2;
    const double omega = 2 * std::numbers::pi * clock.bandwidthHz * frames / clock.sampleRate;
    clock.b = std::numbers::sqrt2 * omega;
    clock.c = omega * omega;
    clock.locked = true;
    clock.coasting = 0;
    ++clock.locks;
}

}  // namespace

void ClockCallback(AudioClock& clock, std::int64_t nowNs, int frames) {
    if (!clock.locked || frames != clock.periodFrames) {
        if (clock.locked) clock.frame += clock.periodFrames;
        Lock(clock, nowNs, frames);
        return;
    }
    clock.frame += clock.periodFrames;
    const double error = static_cast<double>(nowNs) - clock.t1;
    if (clock.relockAfterStall && std::abs(error) > kRelockPeriods * clock.e2) {
        Lock(clock, nowNs, frames);
        return;
    }
    if (!clock.relockAfterStall && std::abs(error) > kCoastPeriods * clock.e2) {
        if (++clock.coasting * clock.e2 > kCoastLimitSeconds * 1e9) {
            Lock(clock, nowNs, frames);
            return;
        }
        clock.t0 = clock.t1;
        clock.t1 += clock.e2;
        return;
    }
    clock.coasting = 0;
    clock.t0 = clock.t1;
    clock.t1 += clock.b * error + clock.e2;
    clock.e2 += clock.c * error;
}

std::int64_t ClockFrameAt(const AudioClock& clock, std::int64_t ns) {
    const double span = clock.t1 - clock.t0;
    const double offset = (static_cast<double>(ns) - clock.t0) * clock.periodFrames / span;
    return clock.frame + static_cast<std::int64_t>(std::floor(offset));
}
