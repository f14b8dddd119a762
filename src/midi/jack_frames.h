// JACK's own frame clock as the port's process thread sees it each cycle, and where a message
// due at a CLOCK_MONOTONIC time goes in the cycle. The cycles' frame times (jack_last_frame_time)
// against the CLOCK_MONOTONIC time each cycle starts at are smoothed with a delay-locked loop of
// our own, as JACK smooths its own (audio/audio_clock.h, as for the synthesizer's callbacks): a
// cycle that wakes late does not move the frame a time maps to. A message due at t goes at the
// frame the loop gives for t + the scheduling latency (one period, for a message that arrives
// just after a cycle took the ring, and 3 ms for a late tick), so every event stands on the frame
// of its due time, one fixed latency on.
#pragma once

#include <cstdint>

#include "audio/audio_clock.h"
#include "audio/sample_clock.h"

struct JackCycle {
    std::uint32_t firstFrame = 0;  // JACK's frame time at the cycle's first frame
    std::uint32_t frames = 0;      // the cycle's length
    double startNs = 0;            // JACK's loop's time of firstFrame (CLOCK_MONOTONIC)
    double endNs = 0;              // ... and of firstFrame + frames
    double sampleRate = 0;
    double nsPerFrame = 0;         // the loop's filtered rate; 0: the cycle's own span's
    std::uint32_t locks = 0;       // the frames' epoch: frame numbers count afresh there
};

// Any thread. From a message's due time to its frame: one period and 3 ms.
std::int64_t JackLatencyNs(const JackCycle& cycle);
// Any thread. The same in frames, rounded up: what the port publishes as its latency.
std::uint32_t JackLatencyFrames(const JackCycle& cycle);
// Any thread. The offset in `cycle` of a message due at `dueNs`: negative when its frame has
// passed (it goes at once), `cycle.frames` or more when it belongs to a later cycle.
std::int64_t CycleOffset(const JackCycle& cycle, std::int64_t dueNs);
// JACK's process thread. Publishes the mapping for the playback timer: the time whose messages
// this port places on a frame. The cycle's `locks` count the epochs of JACK's frame times (a new
// client, a new rate); JACK's clocks carry the high bit, so that a switch from the synthesizer's
// clock to JACK's always starts the ticks' frames afresh.
void PublishJackClock(SampleClock& out, const JackCycle& cycle);
inline constexpr std::uint32_t kJackClockLocks = kOwnFrameNumbers;

// The loop over the cycles. The process thread's own.
struct JackFrameLoop {
    AudioClock loop;
    bool started = false;
    std::uint32_t nextFrame = 0;  // where the next cycle should start
    std::uint32_t startFrame = 0;  // where the loop started
    // A new client or rate: JACK's frame times count afresh. (A late cycle, a jump of the frames
    // or a new period start the loop afresh, but not the frames it maps.)
    std::uint32_t epoch = 0;
};
// JACK's process thread (or a test): takes in a cycle of `length` frames from JACK's frame time
// `firstFrame`, started at `nowNs`, and gives its times by the loop; `periodNs`, JACK's own
// estimate of the period (0: none), starts the loop.
void TakeJackCycle(JackFrameLoop& frames, std::uint32_t firstFrame, std::uint32_t length,
                   double sampleRate, double periodNs, std::int64_t nowNs, JackCycle& cycle);

struct _jack_client;
// JACK's process thread, first thing in the process callback of `client`: this cycle through
// `frames`.
void ReadJackCycle(_jack_client* client, std::uint32_t length, JackFrameLoop& frames,
                   JackCycle& cycle);
