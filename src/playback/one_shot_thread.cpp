#include "playback/one_shot_thread.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

#include "playback/timer_thread.h"

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

// The futex word of an atomic: the kernel compares and waits on its plain value.
std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word) {
    return reinterpret_cast<std::uint32_t*>(&word);
}

// One-shot thread. Sleeps while the word still holds `seen`, until `dueNs` (0: no deadline).
// Returns early on a change, a signal or a spurious wake-up; the caller looks again.
void WaitForChange(std::atomic<std::uint32_t>& word, std::uint32_t seen, std::int64_t dueNs) {
    if (dueNs == 0) {
        syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
        return;
    }
    // The bitset wait takes an absolute CLOCK_MONOTONIC deadline, so no drift creeps in.
    const timespec due = TimerTimespec(dueNs);
    syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_BITSET_PRIVATE, seen, &due, nullptr,
            FUTEX_BITSET_MATCH_ANY);
}

// Any thread: wakes every thread that waits on `word`.
void Wake(std::atomic<std::uint32_t>& word) {
    word.fetch_add(1);
    syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// One-shot thread. The word is read before the deadline, so an arming that comes after the read
// changes the word and the wait returns at once.
void RunOneShot(OneShotThread& timer) {
    PrepareTimerThread();
    for (;;) {
        const std::uint32_t seen = timer.changes.load();
        if (timer.stop.load()) return;
        std::int64_t due = timer.dueNs.load();
        if (due == 0 || MonotonicNowNs() < due) {
            WaitForChange(timer.changes, seen, due);
            continue;
        }
        // Claim this arming; one made meanwhile wins and is looked at afresh.
        if (!timer.dueNs.compare_exchange_strong(due, 0)) continue;
        timer.fire(timer.context, due);
    }
}

}  // namespace

std::unique_ptr<OneShotThread> StartOneShotThread(TickFunction fire, void* context) {
    if (fire == nullptr) return nullptr;
    auto timer = std::make_unique<OneShotThread>();
    timer->fire = fire;
    timer->context = context;
    try {
        timer->thread = std::thread(RunOneShot, std::ref(*timer));
    } catch (const std::system_error&) {
        return nullptr;
    }
    return timer;
}

void ArmOneShotThread(OneShotThread& timer, std::int64_t dueNs) {
    timer.dueNs.store(dueNs > 0 ? dueNs : 1);
    Wake(timer.changes);
}

void StopOneShotThread(OneShotThread& timer) {
    timer.stop.store(true);
    Wake(timer.changes);
    if (timer.thread.joinable()) timer.thread.join();
}
