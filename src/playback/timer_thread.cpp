/*
 * Prepares a thread to run timers and turns nanosecond counts into timespec values.
 */
#include "playback/timer_thread.h"

#include <sys/prctl.h>

#include "audio/monotonic_clock.h"
#include "audio/realtime.h"

namespace {

constexpr int kTimerPriority = 40;

}  // namespace

void PrepareTimerThread() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    MakeThisThreadRealtime(kTimerPriority);  // refused: stay at normal priority
}

timespec TimerTimespec(std::int64_t ns) {
    timespec ts{};
    // 1'500'000'000 ns becomes 1 s and 500'000'000 ns; `ns` must not be negative.
    ts.tv_sec = static_cast<time_t>(ns / kTimerNsPerSecond);
    ts.tv_nsec = static_cast<long>(ns % kTimerNsPerSecond);
    return ts;
}
