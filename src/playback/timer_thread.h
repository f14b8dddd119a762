// What every timer thread does first, and the clock it reads.
#pragma once

#include <time.h>

#include <cstdint>

#include "audio/monotonic_clock.h"

inline constexpr std::int64_t kTimerNsPerSecond = 1'000'000'000;

// Timer thread, first thing. Asks for SCHED_FIFO at a priority above every normal thread and below
// the audio threads (ours, and JACK's, PipeWire's and FluidSynth's own driver's at 60 and up), so
// a tick never costs the audio a period, outright or through RealtimeKit (audio/realtime.h), and
// for 1 ns timer slack; runs on silently where either is refused.
void PrepareTimerThread();

// Any thread.
timespec TimerTimespec(std::int64_t ns);
