// Where the JACK port puts a message in its cycle, and the ticks timed by the clock it publishes:
// cycles made by hand, as JACK's loop would give them, on a frame clock that runs off CLOCK_MONOTONIC.
#include "midi/jack_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "playback/tick_deadlines.h"

namespace {

// Cycle `n` of a clock whose frames run at `actualHz` (nominally `rate`), frame 0 at `originNs`.
JackCycle CycleAt(std::int64_t n, std::uint32_t frames, double rate, double actualHz,
                  double originNs) {
    JackCycle cycle;
    cycle.firstFrame = static_cast<std::uint32_t>(n * frames);
    cycle.frames = frames;
    cycle.sampleRate = rate;
    cycle.startNs = originNs + static_cast<double>(n * frames) * 1e9 / actualHz;
    cycle.endNs = originNs + static_cast<double>((n + 1) * frames) * 1e9 / actualHz;
    return cycle;
}

}  // namespace

// A message goes at the frame of its due time one latency on; one whose frame passed goes at
// once, one of a later cycle waits for it.
TEST(JackFrames, AMessageGoesAtTheFrameOfItsDueTimeOneLatencyOn) {
    const JackCycle cycle = CycleAt(1000, 64, 48000, 48000, 1e9);
    EXPECT_EQ(JackLatencyNs(cycle), 1'333'333 + 3'000'000);
    EXPECT_EQ(JackLatencyFrames(cycle), 208u);  // 4.33 ms at 48 kHz, rounded up
    const double frameNs = 1e9 / 48000;
    const auto dueAtOffset = [&](double offset) {
        return static_cast<std::int64_t>(std::llround(cycle.startNs + (offset + 0.5) * frameNs)) -
               JackLatencyNs(cycle);
    };
    for (const int offset : {0, 1, 31, 63})
        EXPECT_EQ(CycleOffset(cycle, dueAtOffset(offset)), offset) << offset;
    EXPECT_LT(CycleOffset(cycle, dueAtOffset(-3)), 0);
    EXPECT_GE(CycleOffset(cycle, dueAtOffset(64)), 64);
}

// The ticks timed by the clock the port publishes land, through the port's placing, exactly
// period x nominal rate frames apart on JACK's frames, however far JACK's frames run from
// CLOCK_MONOTONIC (the dummy driver's run slow), at 48 kHz in 64-frame cycles and at 44.1 kHz.
TEST(JackFrames, TicksOnThePublishedClockLandAPeriodOfFramesApart) {
    const struct {
        double rate;
        std::uint32_t frames;
        double actualHz;
    } cases[] = {{48000, 64, 48000}, {48000, 64, 47937.6}, {44100, 64, 44157}, {44100, 256, 44100}};
    constexpr std::int64_t kPeriodNs = 400'000'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actualHz);
        const double originNs = 5e9;
        SampleClock clock;
        std::int64_t n = 100;
        const JackCycle armedIn = CycleAt(n, c.frames, c.rate, c.actualHz, originNs);
        PublishJackClock(clock, armedIn);
        TickSchedule s = StartTickSchedule(static_cast<std::int64_t>(armedIn.startNs + 1e6),
                                           kPeriodNs, FollowedClock(&clock, nullptr));
        ASSERT_TRUE(s.onSampleClock);
        std::int64_t firstFrame = -1;
        for (int k = 0; k < 50; ++k) {
            // The cycles run on to the one that takes the tick's message; each publishes anew.
            std::int64_t offset = 0;
            JackCycle cycle;
            for (;; ++n) {
                cycle = CycleAt(n, c.frames, c.rate, c.actualHz, originNs);
                PublishJackClock(clock, cycle);
                offset = CycleOffset(cycle, s.dueNs);
                if (offset < c.frames) break;
            }
            ASSERT_GE(offset, 0) << "tick " << k << " came after its cycle";
            const std::int64_t frame = cycle.firstFrame + offset;
            if (firstFrame < 0) firstFrame = frame;
            EXPECT_EQ(frame - firstFrame, std::llround(k * 0.4 * c.rate)) << "tick " << k;
            AdvanceTickSchedule(s, s.dueNs, FollowedClock(&clock, nullptr));
        }
    }
}

// The ticks follow the port's clock while it is published, the synthesizer's otherwise.
TEST(JackFrames, TheTicksFollowThePortsClockWhilePublished) {
    SampleClock port;
    SampleClock synth;
    PublishJackClock(synth, CycleAt(0, 64, 44100, 44100, 0));  // any published clock
    EXPECT_EQ(FollowedClock(&port, &synth), &synth);
    EXPECT_EQ(FollowedClock(nullptr, &synth), &synth);
    PublishJackClock(port, CycleAt(3, 64, 48000, 48000, 0));
    EXPECT_EQ(FollowedClock(&port, &synth), &port);
    UnpublishSampleClock(port);
    EXPECT_EQ(FollowedClock(&port, &synth), &synth);
}
