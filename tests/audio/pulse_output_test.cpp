// The PulseAudio output against a real server of the test's own (`pulseaudio -n` with a null
// sink), its monitor recorded with parec: a click every 100 ms of our frames, the audio thread
// held up once for far longer than the stream's buffer. The server then drops what came too
// late, but every click that is heard sits on the same 100 ms grid as before the stall: the
// stall cost sound, not time. (A stream that pre-buffers again after an underrun inserts
// silence there, and every later click comes late.)
#include "audio/pulse_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "audio/pulse_server.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kPeriod = 448;
constexpr std::int64_t kClickEvery = kRate / 10;
constexpr std::int64_t kStallAtFrame = kRate;  // a second in
constexpr auto kStall = std::chrono::milliseconds(150);

struct Clicks {
    std::atomic<std::int64_t> frame{0};
    bool stalled = false;
};

// The output's audio thread: one sample at half scale every kClickEvery frames of ours, and
// once, a second in, a stall.
void RenderClicks(void* context, std::int64_t, int frames, float* left, float* right) {
    auto& clicks = *static_cast<Clicks*>(context);
    const std::int64_t first = clicks.frame.load(std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i) {
        if ((first + i) % kClickEvery == 0) left[i] = right[i] = 0.5f;
    }
    clicks.frame.store(first + frames, std::memory_order_relaxed);
    if (!clicks.stalled && first >= kStallAtFrame) {
        clicks.stalled = true;
        std::this_thread::sleep_for(kStall);
    }
}

TEST(PulseOutput, AStalledCallbackCostsSoundButNotTime) {
    if (const std::string missing = pulse_test::MissingPrograms(); !missing.empty())
        GTEST_SKIP() << missing;
    pulse_test::PulseServer server;
    ASSERT_TRUE(server.Start()) << "pulseaudio did not come up";
    const std::string raw = server.Record("monitor.raw");

    Clicks clicks;
    PulseOutput* output = OpenPulseOutput("Sorvanta test", kRate, kPeriod, RenderClicks, &clicks);
    ASSERT_NE(output, nullptr);
    while (clicks.frame.load() < 3 * kRate)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(PulseOutputLost(output));
    ClosePulseOutput(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.Stop();

    const std::vector<std::int16_t> samples = pulse_test::ReadSamples(raw);
    std::vector<std::int64_t> heard;
    for (std::size_t at = 0; at < samples.size(); ++at) {
        if (samples[at] > 8000) heard.push_back(static_cast<std::int64_t>(at));
    }
    ASSERT_GE(heard.size(), 20u) << "the clicks were not heard";
    // Before the stall and after it, some seconds of clicks: each on the grid of the first.
    const std::int64_t stallHeardAt = heard.front() + kStallAtFrame;
    int after = 0;
    for (const std::int64_t frame : heard) {
        EXPECT_EQ((frame - heard.front()) % kClickEvery, 0) << "a click heard at " << frame;
        if (frame > stallHeardAt + kRate / 2) ++after;
    }
    EXPECT_GE(after, 10) << "too few clicks heard after the stall";
    // The stall (150 ms against a buffer of about 10) lost some clicks for good.
    const std::int64_t span = heard.back() - heard.front();
    EXPECT_LT(static_cast<std::int64_t>(heard.size()), span / kClickEvery + 1);
}

// The output knows at once when its server goes away, and opening finds no server there.
TEST(PulseOutput, AServerThatGoesAwayIsKnownAtOnce) {
    if (const std::string missing = pulse_test::MissingPrograms(); !missing.empty())
        GTEST_SKIP() << missing;
    pulse_test::PulseServer server;
    ASSERT_TRUE(server.Start()) << "pulseaudio did not come up";
    Clicks clicks;
    PulseOutput* output = OpenPulseOutput("Sorvanta test", kRate, kPeriod, RenderClicks, &clicks);
    ASSERT_NE(output, nullptr);
    while (clicks.frame.load() < kRate / 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(PulseOutputLost(output));
    server.Stop();
    const auto stopped = std::chrono::steady_clock::now();
    while (!PulseOutputLost(output) && std::chrono::steady_clock::now() - stopped < 2s)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(PulseOutputLost(output));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 500ms);
    ClosePulseOutput(output);

    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenPulseOutput("Sorvanta test", kRate, kPeriod, RenderClicks, &clicks), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
}

}  // namespace
