// JACK's own frame clock as the port's process thread sees it each cycle, and where a message
// due at a CLOCK_MONOTONIC time goes in the cycle. JACK smooths the cycle's start times with a
// delay-locked loop of its own (jack_get_cycle_times); its microseconds are CLOCK_MONOTONIC's.
// A message due at t goes at the frame JACK's loop gives for t + the scheduling latency (one
// period, for a message that arrives just after a cycle took the ring, and 3 ms for a late tick),
// so every event stands on the frame of its due time, one fixed latency on.
#pragma once

#include <cstdint>

#include "audio/sample_clock.h"

struct JackCycle {
    std::uint32_t firstFrame = 0;  // JACK's frame time at the cycle's first frame
    std::uint32_t frames = 0;      // the cycle's length
    double startNs = 0;            // JACK's loop's time of firstFrame (CLOCK_MONOTONIC)
    double endNs = 0;              // ... and of firstFrame + frames
    double sampleRate = 0;
};

// Any thread. From a message's due time to its frame: one period and 3 ms.
std::int64_t JackLatencyNs(const JackCycle& cycle);
// Any thread. The same in frames, rounded up: what the port publishes as its latency.
std::uint32_t JackLatencyFrames(const JackCycle& cycle);
// Any thread. The offset in `cycle` of a message due at `dueNs`: negative when its frame has
// passed (it goes at once), `cycle.frames` or more when it belongs to a later cycle.
std::int64_t CycleOffset(const JackCycle& cycle, std::int64_t dueNs);
// JACK's process thread. Publishes the mapping for the playback timer: the time whose messages
// this port places on a frame. `locks` counts the client's restarts and changes of period (its
// frames jump there); JACK's clocks carry the high bit, so that a switch from the synthesizer's
// clock to JACK's always starts the ticks' frames afresh.
void PublishJackClock(SampleClock& out, const JackCycle& cycle, std::uint32_t locks);
inline constexpr std::uint32_t kJackClockLocks = 0x8000'0000u;

struct _jack_client;
// JACK's process thread, inside the process callback of `client`: this cycle's frame time and
// the times JACK's loop gives it. False when JACK cannot say.
bool ReadJackCycle(_jack_client* client, std::uint32_t frames, JackCycle& cycle);
