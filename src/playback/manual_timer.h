// A timer whose ticks are driven by hand: tests and the export tool call Fire() instead of waiting.
#pragma once

#include "playback/timer.h"

class ManualTimer final : public TimerService {
public:
    unsigned TimeSetEvent(int periodMs, TickFunction tick, void* context) override;
    void TimeKillEvent(unsigned id) override;

    bool armed() const { return id_ != 0; }
    unsigned id() const { return id_; }
    int periodMs() const { return periodMs_; }
    TickFunction tick() const { return tick_; }
    unsigned armCount() const { return armCount_; }
    // Runs the armed tick once, as the timer thread would; does nothing when none is armed.
    void Fire();

private:
    unsigned id_ = 0;
    unsigned nextId_ = 1;
    unsigned armCount_ = 0;
    int periodMs_ = 0;
    TickFunction tick_ = nullptr;
    void* context_ = nullptr;
};
