// The master limiter on test signals: unchanged below the ceiling, never above it however loud.
#include "audio/limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 44100;

double Db(double linear) {
    return 20 * std::log10(linear);
}

struct Stereo {
    std::vector<float> left;
    std::vector<float> right;
};

Stereo Make(int frames, const std::function<float(int, int)>& sample) {
    Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
    for (int i = 0; i < frames; ++i) {
        s.left[i] = sample(i, 0);
        s.right[i] = sample(i, 1);
    }
    return s;
}

// Through a fresh limiter in periods of 448 frames, as the audio driver calls it.
Stereo Limit(Stereo s) {
    Limiter limiter;
    LimiterInit(limiter, kRate);
    for (std::size_t at = 0; at < s.left.size(); at += 448) {
        const int n = static_cast<int>(std::min<std::size_t>(448, s.left.size() - at));
        LimiterProcess(limiter, &s.left[at], &s.right[at], n);
    }
    return s;
}

float Sine(int i, double hz, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate));
}

// A -6 dBFS sine (the piano's loudest block chord peaks there) comes out sample for sample the
// same, only the look-ahead later.
TEST(Limiter, ASineBelowTheCeilingComesOutUnchanged) {
    const int frames = 2 * static_cast<int>(kRate);
    const Stereo in = Make(frames, [](int i, int ch) { return Sine(i, ch ? 330 : 440, 0.5); });
    const Stereo out = Limit(in);
    for (int i = kLimiterDelayFrames; i < frames; ++i) {
        ASSERT_EQ(out.left[i], in.left[i - kLimiterDelayFrames]) << i;
        ASSERT_EQ(out.right[i], in.right[i - kLimiterDelayFrames]) << i;
    }
}

// However loud the input and however sudden its peaks, no sample passes -1 dBFS, and a loud
// steady sound still comes out near the ceiling rather than squashed far below it.
TEST(Limiter, LoudInputNeverPassesTheCeiling) {
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 2);
    struct Case {
        const char* name;
        std::function<float(int, int)> sample;
        bool steady;  // a sound that holds its level
    };
    const Case cases[] = {
        {"sine +12 dBFS", [](int i, int) { return Sine(i, 220, 4.0); }, true},
        {"sine just above", [](int i, int) { return Sine(i, 1000, 0.95); }, true},
        {"square 8x", [](int i, int) { return (i / 50) % 2 ? 8.0f : -8.0f; }, true},
        {"clicks on silence", [](int i, int ch) { return i % 5000 == 0 && ch == 0 ? 20.0f : 0.0f; },
         false},
        {"noise", [&](int, int) { return noise(random); }, false},
        {"burst after quiet",
         [](int i, int) { return Sine(i, 100, i > 20000 && i < 30000 ? 6.0 : 0.1); }, false},
    };
    const float ceiling = static_cast<float>(std::pow(10.0, -1.0 / 20));
    for (const Case& c : cases) {
        const Stereo out = Limit(Make(static_cast<int>(kRate), c.sample));
        float peak = 0;
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            peak = std::max({peak, std::abs(out.left[i]), std::abs(out.right[i])});
        }
        EXPECT_LE(peak, ceiling) << c.name;
        if (c.steady) {
            EXPECT_GT(Db(peak), -2.0) << c.name;
        }
    }
}

// After a loud burst the gain comes back within about a tenth of a second: a quiet sine half a
// second later is within 1 dB of its own level again.
TEST(Limiter, RecoversAboutATenthOfASecondAfterABurst) {
    const int frames = static_cast<int>(kRate);
    const int burstEnd = 4410;
    const Stereo out =
        Limit(Make(frames, [&](int i, int) { return Sine(i, 200, i < burstEnd ? 8.0 : 0.25); }));
    auto peakAround = [&](double seconds) {
        const int from = static_cast<int>(seconds * kRate);
        float peak = 0;
        for (int i = from; i < from + 441; ++i) peak = std::max(peak, std::abs(out.left[i]));
        return Db(peak / 0.25);
    };
    EXPECT_LT(peakAround(0.12), -3.0);  // still held down just after the burst: no instant jump
    EXPECT_GT(peakAround(0.6), -1.0);
}

}  // namespace
