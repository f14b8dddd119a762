// The periodic timer's deadline arithmetic against a sample clock published by hand: no thread,
// no sleeping.
#include "playback/tick_deadlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kNominal = 44100;
constexpr int kPeriodFrames = 448;
constexpr std::int64_t kPeriodNs = 250'000'000;  // 11025 frames at the nominal rate
constexpr std::int64_t kArmedNs = 7'000'000'000;

// A locked loop whose clock runs at `hz`, with frame `frame` applied for messages due at `atNs`.
void Publish(SampleClock& out, double hz, double frame, double atNs, std::uint32_t locks = 1) {
    AudioClock clock;
    clock.sampleRate = kNominal;
    clock.locked = true;
    clock.locks = locks;
    clock.periodFrames = kPeriodFrames;
    clock.frame = static_cast<std::int64_t>(frame) - kPeriodFrames;
    clock.e2 = kPeriodFrames * 1e9 / hz;
    clock.t1 = atNs;
    clock.t0 = atNs - clock.e2;
    PublishSampleClock(out, clock, 0);
}

// The frame whose messages a deadline's are applied at, by the published mapping.
double FrameOf(const SampleClock& clock, std::int64_t dueNs) {
    SampleClockView view;
    EXPECT_TRUE(ReadSampleClock(clock, view));
    return view.frame + (static_cast<double>(dueNs) - view.timeNs) / view.nsPerFrame;
}

// How far `frame` lies from the nearest block boundary.
double OffBlock(double frame) {
    const double r = std::fmod(frame, 64);
    return std::min(r, 64 - r);
}

}  // namespace

// Without a usable sample clock the deadlines lie exactly one period apart on CLOCK_MONOTONIC,
// the first one period after the arming, as before there was any sample clock to follow.
TEST(TickDeadlines, WithoutAUsableSampleClockTicksArePeriodsApart) {
    SampleClock unlocked;
    SampleClock unpublished;
    Publish(unpublished, 44119, 0, kArmedNs);
    UnpublishSampleClock(unpublished);
    SampleClock farOff;  // 2 % fast: no sound card's clock
    Publish(farOff, kNominal * 1.02, 0, kArmedNs);
    const SampleClock* clocks[] = {nullptr, &unlocked, &unpublished, &farOff};
    for (const SampleClock* clock : clocks) {
        TickSchedule s = StartTickSchedule(kArmedNs, kPeriodNs, clock);
        for (int k = 1; k <= 100; ++k) {
            ASSERT_EQ(s.dueNs, kArmedNs + k * kPeriodNs) << k;
            AdvanceTickSchedule(s, s.dueNs + 100'000, clock);
        }
        EXPECT_DOUBLE_EQ(PeriodScale(clock), 1.0);
    }
}

// A sample clock 440 ppm fast: tick k falls on frame f0 + k x 11025 (the first tick's frame
// f0 + 11025 a block boundary, as the export's first tick is on its frame 0), half a frame in,
// so the deadlines lie 250 ms x 44100 / 44119.4 apart; CLOCK_MONOTONIC ticks would be 25 ms off
// that after a minute. The metronome's scale says the same spacing.
TEST(TickDeadlines, TicksFollowAFastSampleClockFrameByFrame) {
    const double hz = kNominal * (1 + 440e-6);
    SampleClock clock;
    Publish(clock, hz, 1'000'003, kArmedNs - 3'000'000);
    TickSchedule s = StartTickSchedule(kArmedNs, kPeriodNs, &clock);
    const double f0 = FrameOf(clock, s.dueNs) - 0.5 - 11025;
    EXPECT_LT(OffBlock(f0 + 11025), 1e-3);
    const double scaled = kPeriodNs * kNominal / hz;
    EXPECT_NEAR(PeriodScale(&clock) * kPeriodNs, scaled, 1e-3);
    const std::int64_t first = s.dueNs;
    for (int k = 1; k <= 240; ++k) {
        ASSERT_NEAR(FrameOf(clock, s.dueNs), f0 + k * 11025.0 + 0.5, 0.001) << k;
        ASSERT_NEAR(static_cast<double>(s.dueNs - first), (k - 1) * scaled, 1.0) << k;
        AdvanceTickSchedule(s, s.dueNs + 50'000, &clock);
    }
    EXPECT_GT(std::abs(static_cast<double>(s.dueNs - kArmedNs) - 241.0 * kPeriodNs), 25e6);
}

// The loop's mapping wanders by a few hundred microseconds between ticks (late callbacks): each
// deadline follows it, so the tick still lands on its frame; a restart of the loop (the frames
// jumped) starts the grid afresh with the next tick, one period after the last deadline, on a
// block boundary.
TEST(TickDeadlines, DeadlinesFollowTheMappingAndRestartWithTheLoop) {
    SampleClock clock;
    Publish(clock, kNominal, 0, kArmedNs);
    TickSchedule s = StartTickSchedule(kArmedNs, kPeriodNs, &clock);
    const double f0 = FrameOf(clock, s.dueNs) - 0.5 - 11025;
    const double wander[] = {300e3, -250e3, 120e3, 0, -400e3};
    for (int k = 1; k <= 5; ++k) {
        Publish(clock, kNominal, 0, kArmedNs + wander[k - 1]);
        AdvanceTickSchedule(s, s.dueNs, &clock);
        EXPECT_NEAR(FrameOf(clock, s.dueNs), f0 + (k + 1) * 11025.0 + 0.5, 0.001) << k;
    }
    const std::int64_t last = s.dueNs;
    Publish(clock, kNominal, 5'000'000, kArmedNs, 2);  // restarted: frames elsewhere
    AdvanceTickSchedule(s, last, &clock);
    const double restart = FrameOf(clock, s.dueNs) - 0.5;
    EXPECT_LT(OffBlock(restart), 1e-3);
    EXPECT_NEAR(static_cast<double>(s.dueNs - last), kPeriodNs, 64 / kNominal * 1e9 + 1);
}

// A tick a whole period late carries on from now, on the sample clock as without it: no burst.
TEST(TickDeadlines, ATickAPeriodLateCarriesOnFromNow) {
    SampleClock locked;
    Publish(locked, kNominal * (1 + 440e-6), 0, kArmedNs);
    const SampleClock* clocks[] = {nullptr, &locked};
    for (const SampleClock* clock : clocks) {
        TickSchedule s = StartTickSchedule(kArmedNs, kPeriodNs, clock);
        const std::int64_t now = s.dueNs + kPeriodNs + 1;
        AdvanceTickSchedule(s, now, clock);
        EXPECT_GE(s.dueNs, now + kPeriodNs * 99 / 100);
        EXPECT_LE(s.dueNs, now + kPeriodNs + 2'000'000);
    }
}
