// The delay-locked loop over a MIDI clock's arrivals: at each tempo, with the jitter a USB or
// network MIDI link adds, it finds the tempo within 0.1 BPM by the end of the second bar and then
// stays there, and its due times stay on the sender's own clock times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "midi/clock_dll.h"

namespace {

struct Follow {
    double worstBpmError = 0;  // from the end of the second bar on
    double worstDueErrorNs = 0;
};

// A sender at `bpm` whose bytes arrive up to `jitterNs` late (uniform), for eight bars of 4/4.
Follow FollowClock(double bpm, double jitterNs, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> late(0, jitterNs);
    const double periodNs = 60e9 / (24 * bpm);
    const std::int64_t startNs = 1'000'000'000'000;
    ClockDll dll;
    Follow follow;
    constexpr int kTwoBars = 2 * 4 * 24;
    for (int k = 0; k < 4 * kTwoBars; ++k) {
        const double sentNs = static_cast<double>(startNs) + k * periodNs;
        ClockDllFeed(dll, static_cast<std::int64_t>(sentNs + late(random)));
        if (k + 1 < kTwoBars) continue;
        follow.worstBpmError = std::max(follow.worstBpmError, std::abs(ClockDllBpm(dll) - bpm));
        // The next clock's expected time against when it is sent (plus the jitter's mean).
        const double nextNs = sentNs + periodNs + jitterNs / 2;
        follow.worstDueErrorNs = std::max(follow.worstDueErrorNs, std::abs(dll.expectedNs - nextNs));
    }
    return follow;
}

TEST(ClockDll, FollowsWithinATenthOfABpmAfterTwoBars) {
    struct Case {
        double bpm;
        double jitterMs;
    };
    // The jitter a tempo allows shrinks as its clocks come closer: at 500 BPM 0.2 ms is already
    // 4 % of a clock's period.
    const Case cases[] = {{40, 0},   {60, 2},   {90, 1},     {120, 0},   {120, 2},
                          {174, 1}, {240, 1}, {300, 0.5}, {500, 0.2}};
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 10; ++seed) {
            const Follow follow = FollowClock(c.bpm, c.jitterMs * 1e6, seed);
            EXPECT_LT(follow.worstBpmError, 0.1)
                << c.bpm << " BPM, jitter " << c.jitterMs << " ms, seed " << seed;
            // Locked in time: the expected clock within a millisecond of when it is sent.
            EXPECT_LT(follow.worstDueErrorNs, 1e6)
                << c.bpm << " BPM, jitter " << c.jitterMs << " ms, seed " << seed;
        }
    }
}

TEST(ClockDll, FollowsATempoChangeWithinTwoBars) {
    const double changes[][2] = {{120, 100}, {240, 180}, {240, 250}, {90, 180}, {300, 120}};
    for (const auto& change : changes) {
        ClockDll dll;
        double t = 5e9;
        for (int k = 0; k < 400; ++k, t += 60e9 / (24 * change[0])) ClockDllFeed(dll, std::llround(t));
        const double period = 60e9 / (24 * change[1]);
        for (int k = 0; k < 2 * 96; ++k, t += period) ClockDllFeed(dll, std::llround(t));
        EXPECT_NEAR(ClockDllBpm(dll), change[1], 0.1) << change[0] << " to " << change[1];
        EXPECT_NEAR(dll.expectedNs, t, 1e6) << change[0] << " to " << change[1];
    }
}

TEST(ClockDll, ResetStartsAnew) {
    ClockDll dll;
    EXPECT_FALSE(ClockDllLocked(dll));
    EXPECT_EQ(ClockDllBpm(dll), 0);
    ClockDllFeed(dll, 1'000'000);
    EXPECT_FALSE(ClockDllLocked(dll));
    ClockDllFeed(dll, 1'000'000 + 20'833'333);
    EXPECT_TRUE(ClockDllLocked(dll));
    EXPECT_NEAR(ClockDllBpm(dll), 120, 0.01);
    ClockDllReset(dll);
    EXPECT_FALSE(ClockDllLocked(dll));
}

}  // namespace
