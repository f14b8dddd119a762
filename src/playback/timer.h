// The periodic timer service (the seam between playback control and the clock).
#pragma once

#include <cstdint>

// `dueNs` is the CLOCK_MONOTONIC time the tick was due, or 0 from a timer with no clock (the
// manual one): its messages then count as sent when they are sent.
using TickFunction = void (*)(void* context, std::int64_t dueNs);

class TimerService {
  public:
    virtual ~TimerService() = default;
    // Window thread. Arms a periodic timer of `periodMs` (>= 1) milliseconds that runs
    // tick(context, due time) on the service's own thread, first one period after arming. Returns
    // the timer id, or kNoTimer (0) when it cannot be armed.
    virtual unsigned TimeSetEvent(int periodMs, TickFunction tick, void* context) = 0;
    // Window thread, never with the playback lock held. Returns only when no tick of that timer
    // runs and none will start. Ids already killed or never armed are harmless.
    virtual void TimeKillEvent(unsigned id) = 0;
};
