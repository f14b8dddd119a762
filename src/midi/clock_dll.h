// A delay-locked loop over the arrival times of a MIDI clock's bytes (24 a quarter note): it
// smooths away the jitter of each arrival and gives the clock's period and the time each clock
// was due, the way JACK smooths its own cycle times. A second-order loop: the error of each
// arrival moves the time of the next expected clock by `b` of it and the period by `c` of it.
// Its bandwidth starts wide, so that the first beat already finds the tempo, and narrows over the
// first bars to the bandwidth that keeps the period steady to well under 0.1 BPM. A few clocks in
// a row far off their expected time (a jump in the sender's tempo, not jitter) widen it again.
#pragma once

#include <cstdint>

struct ClockDll {
    std::int64_t clocks = 0;   // arrivals fed since the last reset
    double expectedNs = 0;     // when the next clock is due
    double periodNs = 0;       // the smoothed period of one clock
    double lastDueNs = 0;      // the smoothed time of the last clock
    std::int64_t narrowFrom = 0;  // the arrival the bandwidth last started narrowing at
    int farOff = 0;               // arrivals in a row far off their expected time
};

// Any thread (the DLL is its caller's). Forgets everything: the next arrival starts anew.
void ClockDllReset(ClockDll& dll);
// Any thread; no allocation. One clock byte that arrived at `arrivalNs`.
void ClockDllFeed(ClockDll& dll, std::int64_t arrivalNs);
// Any thread. True once two arrivals gave a period.
bool ClockDllLocked(const ClockDll& dll);
// Any thread. The tempo in quarter notes a minute that the smoothed period gives (0 before it is
// known).
double ClockDllBpm(const ClockDll& dll);
