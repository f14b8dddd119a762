#include "midi/jack_frames.h"

#include <jack/jack.h>

#include <cmath>
#include <numbers>

#include "audio/monotonic_clock.h"

namespace {

// A tick wakes a little late, and the message is pushed after it.
constexpr std::int64_t kLateTickNs = 3'000'000;
// The loop over the cycles: its bandwidth for the first seconds, and after.
constexpr double kSettlingBandwidthHz = 1;
constexpr double kSettlingSeconds = 2;
constexpr double kSteadyBandwidthHz = 0.1;
}  // namespace

std::int64_t JackLatencyNs(const JackCycle& cycle) {
    if (cycle.sampleRate <= 0) return kLateTickNs;
    return std::llround(cycle.frames * 1e9 / cycle.sampleRate) + kLateTickNs;
}

std::uint32_t JackLatencyFrames(const JackCycle& cycle) {
    return static_cast<std::uint32_t>(
        std::ceil(static_cast<double>(JackLatencyNs(cycle)) * cycle.sampleRate / 1e9));
}

std::int64_t CycleOffset(const JackCycle& cycle, std::int64_t dueNs) {
    const double span = cycle.endNs - cycle.startNs;
    if (span <= 0 || cycle.frames == 0) return 0;
    const double at = static_cast<double>(dueNs + JackLatencyNs(cycle)) - cycle.startNs;
    return static_cast<std::int64_t>(std::floor(at * cycle.frames / span));
}

void PublishJackClock(SampleClock& out, const JackCycle& cycle) {
    if (cycle.frames == 0 || cycle.endNs <= cycle.startNs) return;
    const double nsPerFrame =
        cycle.nsPerFrame > 0 ? cycle.nsPerFrame : (cycle.endNs - cycle.startNs) / cycle.frames;
    WriteSampleClock(out, kJackClockLocks | cycle.locks,
                     static_cast<double>(cycle.firstFrame) + cycle.frames,
                     cycle.endNs - static_cast<double>(JackLatencyNs(cycle)), nsPerFrame,
                     cycle.sampleRate);
}

void TakeJackCycle(JackFrameLoop& frames, std::uint32_t firstFrame, std::uint32_t length,
                   double sampleRate, double periodNs, std::int64_t nowNs, JackCycle& cycle) {
    AudioClock& loop = frames.loop;
    const bool onTime = frames.started && firstFrame == frames.nextFrame &&
                        static_cast<int>(length) == loop.periodFrames &&
                        loop.sampleRate == sampleRate;
    if (!onTime) {
        // JACK's frame times go on across a late cycle or a new period: the ticks' frames stay
        // where they were; only a new rate starts them afresh.
        if (loop.sampleRate != sampleRate) ++frames.epoch;
        loop = AudioClock{};
        loop.sampleRate = sampleRate;
        // JACK's frames run on however late a cycle wakes: a late one says nothing of the clock.
        loop.relockAfterStall = false;
        loop.frame = firstFrame;
        // Wide at first, to catch up with the server's rate quickly, then narrow, so that a
        // cycle that wakes late moves the mapping by a fraction of a frame.
        loop.bandwidthHz = kSettlingBandwidthHz;
        frames.startFrame = firstFrame;
        frames.started = true;
    }
    const bool first = !loop.locked;
    ClockCallback(loop, nowNs, static_cast<int>(length));
    if (loop.bandwidthHz == kSettlingBandwidthHz &&
        firstFrame - frames.startFrame > kSettlingSeconds * sampleRate) {
        loop.bandwidthHz = kSteadyBandwidthHz;
        const double omega = 2 * std::numbers::pi * loop.bandwidthHz * length / sampleRate;
        loop.b = std::numbers::sqrt2 * omega;
        loop.c = omega * omega;
    }
    if (first && periodNs > 0) {
        // From JACK's own estimate of the period rather than the nominal one, which a dummy
        // driver misses by a few tenths of a percent: the slow loop has less to catch up.
        loop.e2 = periodNs;
        loop.t1 = loop.t0 + periodNs;
    }
    frames.nextFrame = firstFrame + length;
    cycle.firstFrame = firstFrame;
    cycle.frames = length;
    cycle.sampleRate = sampleRate;
    cycle.startNs = loop.t0;
    cycle.endNs = loop.t1;
    cycle.nsPerFrame = loop.e2 / loop.periodFrames;
    cycle.locks = frames.epoch;
}

void ReadJackCycle(jack_client_t* client, std::uint32_t length, JackFrameLoop& frames,
                   JackCycle& cycle) {
    const std::int64_t nowNs = MonotonicNowNs();
    jack_nframes_t first = 0;
    jack_time_t start = 0;
    jack_time_t next = 0;
    float periodUsecs = 0;
    if (jack_get_cycle_times(client, &first, &start, &next, &periodUsecs) != 0) {
        first = jack_last_frame_time(client);
        periodUsecs = 0;
    }
    TakeJackCycle(frames, first, length, jack_get_sample_rate(client), periodUsecs * 1e3, nowNs,
                  cycle);
}
