// A timer whose ticks are driven by hand: tests and the export tool call Fire() instead of waiting,
// the LV2 plug-in FireTickAt() at the frames of its host's bars.
// It keeps a virtual clock in nanoseconds, starting at 0: tick k after an arming is due k periods
// after it, and one-shots fire when the clock passes their time.
#pragma once

#include <cstdint>

#include "playback/timer.h"

class ManualTimer final : public TimerService {
  public:
    unsigned TimeSetEvent(int periodMs, TickFunction tick, void* context) override;
    void TimeKillEvent(unsigned id) override;
    unsigned CreateOneShot(TickFunction fire, void* context) override;
    void ArmOneShot(unsigned id, std::int64_t dueNs) override;
    void DestroyOneShot(unsigned id) override;
    // 1 unless set: a driver whose ticks lie apart by other than the armed period says by how
    // much, so that what falls between two ticks (the metronome's beats) divides its spacing.
    double PeriodScale() const override { return periodScale_; }
    void SetPeriodScale(double scale) { periodScale_ = scale; }

    bool armed() const { return id_ != 0; }
    unsigned id() const { return id_; }
    int periodMs() const { return periodMs_; }
    TickFunction tick() const { return tick_; }
    unsigned armCount() const { return armCount_; }
    std::int64_t nowNs() const { return nowNs_; }
    // The due time of the next tick; 0 when none is armed.
    std::int64_t NextTickNs() const;
    // Moves the clock to the next tick's due time, running every one-shot due by then (in time
    // order, before the tick), then runs the armed tick once, as the timer thread would; does
    // nothing when none is armed.
    void Fire();
    // Moves the clock forward to `ns`, running every one-shot due by then in time order.
    void AdvanceTo(std::int64_t ns);
    // The earliest armed one-shot's due time; -1 when none is armed.
    std::int64_t NextOneShotNs() const;
    // Runs the armed tick once with `dueNs` as its due time (the clock moves there, no one-shot
    // runs); does nothing when none is armed.
    void FireTickAt(std::int64_t dueNs);

  private:
    struct OneShot {
        TickFunction fire = nullptr;  // null: a free entry
        void* context = nullptr;
        std::int64_t dueNs = -1;  // -1: not armed
    };
    static constexpr unsigned kMaxOneShots = 4;

    unsigned id_ = 0;
    unsigned nextId_ = 1;
    unsigned armCount_ = 0;
    int periodMs_ = 0;
    TickFunction tick_ = nullptr;
    void* context_ = nullptr;
    std::int64_t nowNs_ = 0;
    std::int64_t armedAtNs_ = 0;
    std::int64_t fired_ = 0;          // ticks since the arming
    double periodScale_ = 1;
    OneShot oneShots_[kMaxOneShots];  // one-shot id i + 1
};
