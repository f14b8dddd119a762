// A one-shot timer on a thread of its own. The thread sleeps on a futex with an absolute
// CLOCK_MONOTONIC deadline; arming stores the new time and wakes it with one system call, so an
// arming neither waits nor allocates and can come from a tick or from the fire itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "playback/timer.h"

struct OneShotThread {
    TickFunction fire = nullptr;
    void* context = nullptr;
    std::atomic<std::int64_t> dueNs{0};     // 0: not armed
    std::atomic<std::uint32_t> changes{0};  // the futex word: counts armings and the stop
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Window thread. Starts the thread, unarmed; null when no thread can be had.
std::unique_ptr<OneShotThread> StartOneShotThread(TickFunction fire, void* context);
// Any thread. Fires once at `dueNs` (> 0), replacing an arming whose time has not come.
void ArmOneShotThread(OneShotThread& timer, std::int64_t dueNs);
// Window thread, never with the playback lock held. Returns when the thread has ended.
void StopOneShotThread(OneShotThread& timer);
