// The timer service inside a plug-in host: nothing runs on a thread of its own. The periodic
// timer only remembers its tick; the plug-in fires it at the frames the host's bars give. The
// one-shots (the metronome's) keep their due times, on a clock of nanoseconds counted from the
// plug-in's frames, and the plug-in fires each in the block that reaches it.
#pragma once

#include <cstdint>

#include "playback/timer.h"

class HostTimer final : public TimerService {
  public:
    // The audio thread (run(), and the edits it applies), or instantiate.
    unsigned TimeSetEvent(int periodMs, TickFunction tick, void* context) override;
    void TimeKillEvent(unsigned id) override;
    unsigned CreateOneShot(TickFunction fire, void* context) override;
    void ArmOneShot(unsigned id, std::int64_t dueNs) override;
    void DestroyOneShot(unsigned id) override;
    // The host's tick period over the armed one (set by the plug-in whenever the tempo or the
    // armed period changes), so that the metronome divides the host's ticks, not the theme's.
    double PeriodScale() const override { return scale_; }

    bool armed() const { return tick_ != nullptr; }
    int periodMs() const { return periodMs_; }
    void SetPeriodScale(double scale) { scale_ = scale; }
    // Audio thread. Runs the armed tick with `dueNs`; nothing when none is armed.
    void FireTick(std::int64_t dueNs);
    // The earliest one-shot due time; -1 when none is armed.
    std::int64_t NextOneShotNs() const;
    // Audio thread. Runs every one-shot due by `ns`, earliest first.
    void FireOneShotsDueBy(std::int64_t ns);

  private:
    struct OneShot {
        TickFunction fire = nullptr;  // null: a free entry
        void* context = nullptr;
        std::int64_t dueNs = -1;  // -1: not armed
    };
    static constexpr unsigned kMaxOneShots = 2;

    unsigned id_ = 0;
    unsigned nextId_ = 1;
    int periodMs_ = 0;
    TickFunction tick_ = nullptr;
    void* context_ = nullptr;
    double scale_ = 1;
    OneShot oneShots_[kMaxOneShots];  // one-shot id i + 1
};
