// The mapping from CLOCK_MONOTONIC to the synthesizer's output frames. The times at which the
// audio driver asks for sound jitter by milliseconds (a blocking write returns when the server
// got round to it); a second-order delay-locked loop, updated once per callback, follows the
// sample clock behind them, so that a callback early or late does not move the frame a time
// maps to. Audio thread only.
#pragma once

#include <cstdint>

struct AudioClock {
    double sampleRate = 44100;
    double bandwidthHz = 0.1;  // low: the callbacks jitter far more than the sample clock drifts
    // A driver that falls behind in a stall (its frames no longer sit where the loop thinks) is
    // followed by starting afresh. An output that drops late sound and keeps time is not: there
    // a callback well off its time (the stall, and the burst that catches up after it) says
    // nothing about the sample clock, and the loop coasts over it.
    bool relockAfterStall = true;
    int coasting = 0;  // callbacks in a row the loop has coasted over
    bool locked = false;
    std::uint32_t locks = 0;  // how many times the loop started afresh
    int periodFrames = 0;
    std::int64_t frame = 0;  // the first frame of the current period
    double t0 = 0;           // filtered time of `frame`, ns
    double t1 = 0;           // filtered time of `frame + periodFrames`, ns
    double e2 = 0;           // filtered period, ns
    double b = 0;
    double c = 0;
};

// Audio thread, at the start of every callback, before its `frames` frames are rendered. The
// first call, a change of period, or, when `relockAfterStall`, a callback off by more than a few
// periods (the driver stalled) starts the loop afresh from this callback; otherwise a callback
// more than a period and a half off moves the loop on by one period unchanged, unless the loop
// has coasted for a third of a second already (then the loop, not the callback, is wrong: it
// starts afresh).
void ClockCallback(AudioClock& clock, std::int64_t nowNs, int frames);
// Audio thread, after ClockCallback. The output frame that sounds at time `ns`, by the current
// period's mapping (times before or after it are extrapolated).
std::int64_t ClockFrameAt(const AudioClock& clock, std::int64_t ns);
