#include "playback/manual_timer.h"

#include "playback/playback_types.h"

// Window thread. One timer at a time: arming again replaces the one armed before.
unsigned ManualTimer::TimeSetEvent(int periodMs, TickFunction tick, void* context) {
    if (periodMs < 1 || tick == nullptr) return kNoTimer;
    id_ = nextId_++;
    if (nextId_ == kNoTimer) nextId_ = 1;
    ++armCount_;
    periodMs_ = periodMs;
    tick_ = tick;
    context_ = context;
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

// The test's thread, standing in for the timer thread.
void ManualTimer::Fire() {
    if (id_ != kNoTimer && tick_ != nullptr) tick_(context_, 0);
}
