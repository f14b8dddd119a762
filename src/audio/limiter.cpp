/*
 * Limits stereo peaks by looking ahead. Each frame's required gain passes through a sliding
 * minimum, a gradual release and a moving average, then scales older sound taken from a delay
 * line. LimiterInit must run first; the state carries over between calls, so a stream may be split
 * into periods of different lengths.
 */
#include "audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCeilingDb = -1.0;
constexpr double kMarginDb = 0.05;
constexpr double kReleaseSeconds = 0.1;

float FromDb(double db) {
    return static_cast<float>(std::pow(10.0, db / 20));
}

// Audio thread. Gain the running minimum holds after taking in `gain`.
float HoldMinimum(Limiter& l, float gain) {
    // Waiting gains not below the new one can't be the minimum again, since it outlasts them. So
    // 0.5, 0.8 followed by 0.6 leaves 0.5, 0.6.
    while (l.minCount > 0) {
        const int back = (l.minFront + l.minCount - 1) % kLookaheadFrames;
        if (l.minGain[back] < gain) break;
        --l.minCount;
    }
    const int slot = (l.minFront + l.minCount) % kLookaheadFrames;
    l.minGain[slot] = gain;
    l.minIndex[slot] = l.index;
    ++l.minCount;
    if (l.minIndex[l.minFront] <= l.index - kLookaheadFrames) {
        l.minFront = (l.minFront + 1) % kLookaheadFrames;
        --l.minCount;
    }
    return l.minGain[l.minFront];
}

}  // namespace

void LimiterInit(Limiter& limiter, double sampleRate) {
    limiter = Limiter{};
    limiter.ceiling = FromDb(kCeilingDb - kMarginDb);
    limiter.hardCeiling = FromDb(kCeilingDb);
    // Per-frame factor that shrinks the distance to the held gain to about 37% in 0.1 s.
    limiter.releaseKeep = static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * sampleRate)));
    limiter.average.fill(1.0f);
}

void LimiterProcess(Limiter& l, float* left, float* right, int frames) {
    LimiterProcess(l, left, right, frames, nullptr);
}

void LimiterProcess(Limiter& l, float* left, float* right, int frames, float* gains) {
    for (int i = 0; i < frames; ++i) {
        const float peak = std::max(std::abs(left[i]), std::abs(right[i]));
        // The ceiling is about 0.886, so a peak of 1.772 needs 0.5; silence never reaches the
        // division.
        const float need = peak > l.ceiling ? l.ceiling / peak : 1.0f;
        const float held = HoldMinimum(l, need);
        // Falls at once, recovers gradually.
        l.released = held < l.released ? held : held + (l.released - held) * l.releaseKeep;
        l.averageSum += static_cast<double>(l.released) - l.average[l.averageAt];
        l.average[l.averageAt] = l.released;
        l.averageAt = (l.averageAt + 1) % kLookaheadFrames;
        // Summing and taking away leaves rounding behind; a fresh sum once per window clears it.
        if (l.averageAt == 0) {
            l.averageSum = 0;
            for (const float g : l.average) l.averageSum += g;
        }
        const float gain = static_cast<float>(l.averageSum / kLookaheadFrames);
        if (gains) gains[i] = gain;

        // Read before the slot is overwritten, so sound leaves kLimiterDelayFrames frames after it
        // came in.
        const float outLeft = l.delayLeft[l.delayAt] * gain;
        const float outRight = l.delayRight[l.delayAt] * gain;
        l.delayLeft[l.delayAt] = left[i];
        l.delayRight[l.delayAt] = right[i];
        l.delayAt = (l.delayAt + 1) % kLimiterDelayFrames;
        left[i] = std::clamp(outLeft, -l.hardCeiling, l.hardCeiling);
        right[i] = std::clamp(outRight, -l.hardCeiling, l.hardCeiling);
        ++l.index;
    }
}
