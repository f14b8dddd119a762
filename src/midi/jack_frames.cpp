#include "midi/jack_frames.h"

#include <jack/jack.h>

#include <cmath>

namespace {

// A tick wakes a little late, and the message is pushed after it.
constexpr std::int64_t kLateTickNs = 3'000'000;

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

void PublishJackClock(SampleClock& out, const JackCycle& cycle, std::uint32_t locks) {
    if (cycle.frames == 0 || cycle.endNs <= cycle.startNs) return;
    WriteSampleClock(out, kJackClockLocks | locks, static_cast<double>(cycle.firstFrame),
                     cycle.startNs - static_cast<double>(JackLatencyNs(cycle)),
                     (cycle.endNs - cycle.startNs) / cycle.frames, cycle.sampleRate);
}

bool ReadJackCycle(jack_client_t* client, std::uint32_t frames, JackCycle& cycle) {
    jack_nframes_t first = 0;
    jack_time_t start = 0;
    jack_time_t next = 0;
    float periodUsecs = 0;
    if (jack_get_cycle_times(client, &first, &start, &next, &periodUsecs) != 0) return false;
    if (next <= start || frames == 0) return false;
    cycle.firstFrame = first;
    cycle.frames = frames;
    cycle.startNs = static_cast<double>(start) * 1000;
    cycle.endNs = static_cast<double>(next) * 1000;
    cycle.sampleRate = jack_get_sample_rate(client);
    return true;
}
