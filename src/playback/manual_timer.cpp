#include "playback/manual_timer.h"

#include "audio/monotonic_clock.h"
#include "playback/playback_types.h"

namespace {}  // namespace

// Window thread. One timer at a time: arming again replaces the one armed before.
unsigned ManualTimer::TimeSetEvent(int periodMs, TickFunction tick, void* context) {
    if (periodMs < 1 || tick == nullptr) return kNoTimer;
    id_ = nextId_++;
    if (nextId_ == kNoTimer) nextId_ = 1;
    ++armCount_;
    periodMs_ = periodMs;
    tick_ = tick;
    context_ = context;
    armedAtNs_ = nowNs_;
    fired_ = 0;
    return id_;
}

// Window thread. Ids already killed or never armed are ignored.
void ManualTimer::TimeKillEvent(unsigned id) {
    if (id == kNoTimer || id != id_) return;
    id_ = kNoTimer;
    periodMs_ = 0;
    tick_ = nullptr;
    context_ = nullptr;
}

unsigned ManualTimer::CreateOneShot(TickFunction fire, void* context) {
    if (fire == nullptr) return kNoTimer;
    for (unsigned i = 0; i < kMaxOneShots; ++i) {
        if (oneShots_[i].fire != nullptr) continue;
        oneShots_[i] = OneShot{fire, context, -1};
        return i + 1;
    }
    return kNoTimer;
}

// Any thread (here: the test's).
void ManualTimer::ArmOneShot(unsigned id, std::int64_t dueNs) {
    if (id == kNoTimer || id > kMaxOneShots || oneShots_[id - 1].fire == nullptr) return;
    oneShots_[id - 1].dueNs = dueNs;
}

void ManualTimer::DestroyOneShot(unsigned id) {
    if (id == kNoTimer || id > kMaxOneShots) return;
    oneShots_[id - 1] = OneShot{};
}

std::int64_t ManualTimer::NextTickNs() const {
    if (id_ == kNoTimer) return 0;
    return armedAtNs_ + (fired_ + 1) * periodMs_ * kNsPerMs;
}

// The test's thread, standing in for the one-shots' thread.
void ManualTimer::AdvanceTo(std::int64_t ns) {
    for (;;) {
        OneShot* next = nullptr;
        for (OneShot& shot : oneShots_) {
            if (shot.fire == nullptr || shot.dueNs < 0 || shot.dueNs > ns) continue;
            if (next == nullptr || shot.dueNs < next->dueNs) next = &shot;
        }
        if (next == nullptr) break;
        const std::int64_t due = next->dueNs;
        next->dueNs = -1;
        if (due > nowNs_) nowNs_ = due;
        next->fire(next->context, due);  // may arm it again
    }
    if (ns > nowNs_) nowNs_ = ns;
}

// The test's thread, standing in for the timer thread.
void ManualTimer::Fire() {
    if (id_ == kNoTimer || tick_ == nullptr) return;
    const std::int64_t due = NextTickNs();
    AdvanceTo(due);
    ++fired_;
    tick_(context_, due);
}

std::int64_t ManualTimer::NextOneShotNs() const {
    std::int64_t next = -1;
    for (const OneShot& shot : oneShots_) {
        if (shot.fire == nullptr || shot.dueNs < 0) continue;
        if (next < 0 || shot.dueNs < next) next = shot.dueNs;
    }
    return next;
}

// The driver's thread, standing in for the timer thread.
void ManualTimer::FireTickAt(std::int64_t dueNs) {
    if (id_ == kNoTimer || tick_ == nullptr) return;
    if (dueNs > nowNs_) nowNs_ = dueNs;
    ++fired_;
    tick_(context_, dueNs);
}
