/*
 * Holds one periodic tick and a small table of one-shots, and runs them only when the caller asks.
 * A one-shot is created idle, then armed with a due time; firing disarms it but keeps its entry
 * until it is destroyed. Nothing here locks.
 */
#include "plugin/host_timer.h"

#include "playback/playback_types.h"

unsigned HostTimer::TimeSetEvent(int periodMs, TickFunction tick, void* context) {
    if (periodMs < 1 || tick == nullptr) return kNoTimer;
    // A second call replaces the running timer, whose old id then kills nothing.
    id_ = nextId_++;
    if (nextId_ == kNoTimer) nextId_ = 1;
    periodMs_ = periodMs;
    tick_ = tick;
    context_ = context;
    return id_;
}

// Ticks run on the caller's thread only, so no tick is running while this one kills.
void HostTimer::TimeKillEvent(unsigned id) {
    if (id == kNoTimer || id != id_) return;
    id_ = kNoTimer;
    periodMs_ = 0;
    tick_ = nullptr;
    context_ = nullptr;
}

unsigned HostTimer::CreateOneShot(TickFunction fire, void* context) {
    if (fire == nullptr) return kNoTimer;
    for (unsigned i = 0; i < kMaxOneShots; ++i) {
        if (oneShots_[i].fire != nullptr) continue;
        oneShots_[i] = OneShot{fire, context, -1};
        return i + 1;
    }
    return kNoTimer;
}

void HostTimer::ArmOneShot(unsigned id, std::int64_t dueNs) {
    // Ids are index plus one; arming again simply moves the due time.
    if (id == kNoTimer || id > kMaxOneShots || oneShots_[id - 1].fire == nullptr) return;
    oneShots_[id - 1].dueNs = dueNs;
}

void HostTimer::DestroyOneShot(unsigned id) {
    if (id == kNoTimer || id > kMaxOneShots) return;
    oneShots_[id - 1] = OneShot{};
}

void HostTimer::FireTick(std::int64_t dueNs) {
    if (tick_ != nullptr) tick_(context_, dueNs);
}

std::int64_t HostTimer::NextOneShotNs() const {
    std::int64_t next = -1;
    for (const OneShot& shot : oneShots_) {
        if (shot.fire == nullptr || shot.dueNs < 0) continue;
        if (next < 0 || shot.dueNs < next) next = shot.dueNs;
    }
    return next;
}

void HostTimer::FireOneShotsDueBy(std::int64_t ns) {
    // Each turn searches afresh, since a callback may re-arm: with ns 100 and shots at 40 and 70,
    // one re-armed from 40 to 60 fires again before 70.
    for (;;) {
        OneShot* next = nullptr;
        for (OneShot& shot : oneShots_) {
            if (shot.fire == nullptr || shot.dueNs < 0 || shot.dueNs > ns) continue;
            if (next == nullptr || shot.dueNs < next->dueNs) next = &shot;
        }
        if (next == nullptr) return;
        const std::int64_t due = next->dueNs;
        // Disarmed before the call, or a due time set by the callback would be erased.
        next->dueNs = -1;
        next->fire(next->context, due);  // may arm it again
    }
}
