// The master limiter after the synthesizer. Below its ceiling it passes the sound unchanged (only
// delayed by the look-ahead); above it the gain falls ahead of each peak, so no sample passes
// -1 dBFS, and recovers over about 100 ms, slow enough not to pump on a chord's attacks.
//
// How the ceiling holds: the gain each sample needs (ceiling / peak, or 1) is held at its
// minimum over the last kLookaheadFrames samples, released upward with a 100 ms time constant
// (never above the held minimum), then averaged over kLookaheadFrames samples; that average,
// applied to the sample kLookaheadFrames - 1 behind, is never above the gain that sample needs,
// and it has no steps, so the limiting does not click.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kLookaheadFrames = 64;  // 1.45 ms at 44.1 kHz
inline constexpr int kLimiterDelayFrames = kLookaheadFrames - 1;

struct Limiter {
    float ceiling = 0;      // linear, a hair below -1 dBFS
    float hardCeiling = 0;  // -1 dBFS, against rounding in the average
    float releaseKeep = 0;  // per-sample share of the released gain that stays
    std::array<float, kLimiterDelayFrames> delayLeft{};
    std::array<float, kLimiterDelayFrames> delayRight{};
    int delayAt = 0;
    // The running minimum: a ring of (gain, sample index) with increasing gains.
    std::array<float, kLookaheadFrames> minGain{};
    std::array<std::int64_t, kLookaheadFrames> minIndex{};
    int minFront = 0;
    int minCount = 0;
    float released = 1;
    std::array<float, kLookaheadFrames> average{};
    double averageSum = kLookaheadFrames;
    int averageAt = 0;
    std::int64_t index = 0;
};

// Any thread, before the first LimiterProcess.
void LimiterInit(Limiter& limiter, double sampleRate);
// The audio thread (or the export's rendering thread). Limits `frames` stereo frames in place;
// the output lags the input by kLimiterDelayFrames. Does not allocate.
void LimiterProcess(Limiter& limiter, float* left, float* right, int frames);
// The same, also writing into `gains` the gain each output frame got, so that other sounds
// delayed by kLimiterDelayFrames can follow the limiting of this one (the export's stems follow
// their mix).
void LimiterProcess(Limiter& limiter, float* left, float* right, int frames, float* gains);
