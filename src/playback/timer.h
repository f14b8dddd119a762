// The timer service (the seam between playback control and the clock): the one periodic timer
// of the ticks, and one-shot timers for what falls between two ticks.
#pragma once

#include <cstdint>

// `dueNs` is the CLOCK_MONOTONIC time the tick (or the one-shot) was due; the manual timer passes
// its own virtual time instead.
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

    // Window thread. A one-shot timer, unarmed: each time an arming's time comes it runs
    // fire(context, that time) once, on a thread of the service's own. Its ids are its own (a
    // one-shot id never names a periodic timer). Returns kNoTimer when none can be made.
    virtual unsigned CreateOneShot(TickFunction fire, void* context) = 0;
    // Any thread, also a tick or the fire itself: neither waits nor allocates. Arms the one-shot
    // to fire at `dueNs` (CLOCK_MONOTONIC, or the manual timer's virtual time), replacing an
    // arming whose time has not come. A time already past fires at once.
    virtual void ArmOneShot(unsigned id, std::int64_t dueNs) = 0;
    // Window thread, never with the playback lock held, and with no ArmOneShot of it running or to
    // come. Returns only when no fire of it runs and none will start. kNoTimer is harmless.
    virtual void DestroyOneShot(unsigned id) = 0;

    // Timer thread, inside a tick of the periodic timer: neither waits nor allocates. The next
    // tick comes `periodMs` (>= 1) after this tick's deadline, and each after it as far apart, on
    // the same clock as before (the practice ramp's tempo steps). Ignored outside a tick, and by
    // a timer that keeps no period of its own.
    virtual void ChangePeriodFromTick(int /*periodMs*/) {}

    // Any thread: neither waits nor allocates. How many CLOCK_MONOTONIC nanoseconds the periodic
    // timer's deadlines now lie apart per nanosecond of its period (see playback/tick_deadlines.h),
    // so that a time between two ticks can be placed on the same clock as the ticks; 1 for a
    // timer that keeps its own clock.
    virtual double PeriodScale() const { return 1; }
};
