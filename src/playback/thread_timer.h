// The real timer: its own thread, absolute deadlines on the monotonic clock (clock_nanosleep with
// TIMER_ABSTIME), so no drift accumulates; a tick more than a whole period late restarts the
// schedule from now instead of firing a burst. Given the synthesizer's sample clock, it places
// the deadlines on that clock's frames (playback/tick_deadlines.h); without one, or until it is
// locked, on CLOCK_MONOTONIC. Given a leading clock too (the JACK port's frames), the deadlines
// follow that one while it is published. The thread asks for SCHED_FIFO and 1 ns timer
// slack, and runs on silently where either is refused. Each one-shot has a thread of its own too
// (playback/one_shot_thread.h).
#pragma once

#include <cstdint>
#include <memory>

#include "audio/sample_clock.h"
#include "playback/timer.h"

// Timer thread, before the first sleep of an arming (`afterTick` false) and right after each tick
// (true, with that tick's deadline in `lastDueNs`), before the thread looks whether it was
// killed. True with the next deadline in `dueNs`; false leaves the timer on its own schedule (on
// from the last deadline it kept).
using TickPlacer = bool (*)(void* context, bool afterTick, std::int64_t lastDueNs,
                            std::int64_t& dueNs);

class ThreadTimer final : public TimerService {
  public:
    // Window thread. `clock` and `leading`, when given, must outlive the timer.
    explicit ThreadTimer(const SampleClock* clock = nullptr, const SampleClock* leading = nullptr);
    // Window thread. Kills a timer still armed and ends every one-shot.
    ~ThreadTimer() override;
    unsigned TimeSetEvent(int periodMs, TickFunction tick, void* context) override;
    void TimeKillEvent(unsigned id) override;
    unsigned CreateOneShot(TickFunction fire, void* context) override;
    void ArmOneShot(unsigned id, std::int64_t dueNs) override;
    void DestroyOneShot(unsigned id) override;
    void ChangePeriodFromTick(int periodMs) override;
    double PeriodScale() const override;
    // Window thread, before the first arming. Deadlines from `placer` whenever it gives one
    // (playback/transport_follow.h places the ticks on a transport's bars).
    void SetTickPlacer(TickPlacer placer, void* context);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};
