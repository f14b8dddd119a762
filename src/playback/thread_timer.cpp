#include "playback/thread_timer.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio/monotonic_clock.h"
#include "playback/one_shot_thread.h"
#include "playback/playback_types.h"
#include "playback/tick_deadlines.h"
#include "playback/timer_thread.h"

namespace {

// The signal that wakes a sleeping timer thread when its timer is killed. Nothing else in the
// program uses it, and its default action is to be ignored, so a stray one does no harm.
constexpr int kWakeSignal = SIGURG;

// How long before a deadline on a sample clock it is worked out again (see RunTimer): long
// enough for a late wake-up, short enough that the mapping moves by a fraction of a frame.
constexpr std::int64_t kRefineAheadNs = 20'000'000;

// Timer thread. Its only job is to exist: a caught signal ends clock_nanosleep with EINTR.
void OnWake(int) {}

// Window thread. Installed without SA_RESTART so that the signal interrupts the sleep.
void InstallWakeHandler() {
    struct sigaction action {};
    action.sa_handler = OnWake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(kWakeSignal, &action, nullptr);
}

// One armed timer and the thread that runs it.
struct ArmedTimer {
    std::int64_t periodNs = 0;
    std::int64_t startNs = 0;            // when it was armed: tick 1 is due one period later
    const SampleClock* clock = nullptr;    // the sample clock the deadlines follow, if any
    const SampleClock* leading = nullptr;  // the one they follow instead while it is published
    TickFunction tick = nullptr;
    void* context = nullptr;
    TickPlacer placer = nullptr;
    void* placerContext = nullptr;
    std::int64_t changedPeriodNs = 0;  // timer thread only: asked for by the tick running

    // Sequentially consistent, both: see RunTimer.
    std::atomic<bool> stop{false};
    std::atomic<bool> sleeping{false};
    std::mutex exitMutex;
    std::condition_variable exitSignal;
    bool exited = false;  // under exitMutex
    std::thread thread;
};

}  // namespace

struct ThreadTimer::Impl {
    const SampleClock* clock = nullptr;    // fixed from construction
    const SampleClock* leading = nullptr;  // fixed from construction
    TickPlacer placer = nullptr;           // fixed before the first arming
    void* placerContext = nullptr;
    std::mutex mutex;                    // guards the table, never held while a thread is stopped
    std::map<unsigned, std::unique_ptr<ArmedTimer>> armed;
    unsigned nextId = 1;
    // One-shot id i + 1. An arming reads its entry without the mutex (it may come from a tick),
    // so entries are atomic and only the window thread changes them.
    static constexpr unsigned kMaxOneShots = 8;
    std::atomic<OneShotThread*> oneShots[kMaxOneShots] = {};
};

namespace {

// Timer thread. The timer whose tick runs on this thread, for ChangePeriodFromTick.
thread_local ArmedTimer* tRunning = nullptr;

// Timer thread. A kill sets `stop` and then wakes the thread only while `sleeping` is set; each
// side writes its own flag before reading the other's, so either the thread sees `stop` before a
// tick or the killer sees the tick running and sends nothing: the wake-up signal never lands
// inside a tick, where it could cut short a system call of a back end.
void RunTimer(ArmedTimer& timer) {
    PrepareTimerThread();
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, kWakeSignal);
    pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);  // whatever the arming thread had blocked

    TickSchedule schedule = StartTickSchedule(timer.startNs, timer.periodNs,
                                              FollowedClock(timer.leading, timer.clock));
    std::int64_t placedNs = 0;
    bool placed = timer.placer != nullptr && timer.placer(timer.placerContext, false, 0, placedNs);
    bool refined = false;
    for (;;) {
        const std::int64_t dueNs = placed ? placedNs : schedule.dueNs;
        // A deadline on a sample clock was worked out a period ago, from the mapping then; a
        // little before it, it is worked out again from the mapping now, for the same frame.
        const bool refine = !refined && (placed || schedule.onSampleClock) &&
                            dueNs - MonotonicNowNs() > kRefineAheadNs;
        const timespec wake = TimerTimespec(refine ? dueNs - kRefineAheadNs : dueNs);
        timer.sleeping.store(true);
        if (timer.stop.load()) break;
        const int slept = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        timer.sleeping.store(false);
        if (timer.stop.load()) break;
        if (slept != 0) continue;  // woken early by something else: same deadline
        if (refine) {
            refined = true;
            if (placed) {
                placed = timer.placer(timer.placerContext, false, 0, placedNs);
                if (!placed) schedule = StartTickSchedule(dueNs - schedule.periodNs,
                                                          schedule.periodNs,
                                                          FollowedClock(timer.leading, timer.clock));
            } else {
                RefineTickDeadline(schedule, FollowedClock(timer.leading, timer.clock));
            }
            continue;
        }
        refined = false;
        const std::int64_t nowNs = MonotonicNowNs();
        tRunning = &timer;
        timer.tick(timer.context, dueNs);
        tRunning = nullptr;
        if (timer.changedPeriodNs > 0) {
            schedule.periodNs = timer.changedPeriodNs;  // the next deadline one new period on
            timer.changedPeriodNs = 0;
        }
        const bool wasPlaced = placed;
        placed = timer.placer != nullptr && timer.placer(timer.placerContext, true, dueNs, placedNs);
        if (placed) continue;
        const SampleClock* clock = FollowedClock(timer.leading, timer.clock);
        if (wasPlaced) {
            schedule = StartTickSchedule(dueNs, schedule.periodNs, clock);  // one period on
        } else {
            AdvanceTickSchedule(schedule, nowNs, clock);
        }
    }

    std::lock_guard lock(timer.exitMutex);
    timer.exited = true;
    timer.exitSignal.notify_all();
}

// Window thread. Returns when the thread has ended. The wake-up is sent again until the thread
// is gone: one that lands between the thread's look at the flag and its sleep is lost.
void StopTimer(ArmedTimer& timer) {
    timer.stop.store(true);
    {
        std::unique_lock lock(timer.exitMutex);
        while (!timer.exited) {
            if (timer.sleeping.load()) pthread_kill(timer.thread.native_handle(), kWakeSignal);
            timer.exitSignal.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    timer.thread.join();
}

}  // namespace

ThreadTimer::ThreadTimer(const SampleClock* clock, const SampleClock* leading)
    : impl_(std::make_unique<Impl>()) {
    impl_->clock = clock;
    impl_->leading = leading;
    InstallWakeHandler();
}

ThreadTimer::~ThreadTimer() {
    std::map<unsigned, std::unique_ptr<ArmedTimer>> left;
    {
        std::lock_guard lock(impl_->mutex);
        left.swap(impl_->armed);
    }
    for (auto& [id, timer] : left) StopTimer(*timer);
    for (unsigned id = 1; id <= Impl::kMaxOneShots; ++id) DestroyOneShot(id);
}

unsigned ThreadTimer::TimeSetEvent(int periodMs, TickFunction tick, void* context) {
    if (periodMs < 1 || tick == nullptr) return kNoTimer;
    auto timer = std::make_unique<ArmedTimer>();
    timer->periodNs = static_cast<std::int64_t>(periodMs) * kNsPerMs;
    timer->tick = tick;
    timer->context = context;
    timer->clock = impl_->clock;
    timer->leading = impl_->leading;
    timer->placer = impl_->placer;
    timer->placerContext = impl_->placerContext;
    timer->startNs = MonotonicNowNs();

    std::lock_guard lock(impl_->mutex);
    // Ids count up and skip 0 and any still armed, so a stale id never names a newer timer.
    unsigned id = impl_->nextId;
    while (id == kNoTimer || impl_->armed.contains(id)) ++id;
    impl_->nextId = id + 1;
    try {
        timer->thread = std::thread(RunTimer, std::ref(*timer));
    } catch (const std::system_error&) {
        return kNoTimer;  // no thread to be had: the timer fails to arm
    }
    impl_->armed.emplace(id, std::move(timer));
    return id;
}

// Window thread, never with the playback lock held (the last tick may be waiting for it).
void ThreadTimer::TimeKillEvent(unsigned id) {
    std::unique_ptr<ArmedTimer> timer;
    {
        std::lock_guard lock(impl_->mutex);
        const auto found = impl_->armed.find(id);
        if (found == impl_->armed.end()) return;  // already killed or never armed
        timer = std::move(found->second);
        impl_->armed.erase(found);
    }
    StopTimer(*timer);
}

unsigned ThreadTimer::CreateOneShot(TickFunction fire, void* context) {
    for (unsigned i = 0; i < Impl::kMaxOneShots; ++i) {
        if (impl_->oneShots[i].load() != nullptr) continue;
        std::unique_ptr<OneShotThread> timer = StartOneShotThread(fire, context);
        if (!timer) return kNoTimer;
        impl_->oneShots[i].store(timer.release());
        return i + 1;
    }
    return kNoTimer;
}

// Any thread: one atomic load, then the arming itself.
void ThreadTimer::ArmOneShot(unsigned id, std::int64_t dueNs) {
    if (id == kNoTimer || id > Impl::kMaxOneShots) return;
    if (OneShotThread* timer = impl_->oneShots[id - 1].load()) ArmOneShotThread(*timer, dueNs);
}

// Window thread, never with the playback lock held (a fire may be waiting for it).
void ThreadTimer::DestroyOneShot(unsigned id) {
    if (id == kNoTimer || id > Impl::kMaxOneShots) return;
    std::unique_ptr<OneShotThread> timer(impl_->oneShots[id - 1].exchange(nullptr));
    if (timer) StopOneShotThread(*timer);
}

void ThreadTimer::ChangePeriodFromTick(int periodMs) {
    if (tRunning != nullptr && periodMs >= 1) tRunning->changedPeriodNs = periodMs * kNsPerMs;
}

double ThreadTimer::PeriodScale() const {
    return ::PeriodScale(FollowedClock(impl_->leading, impl_->clock));
}

void ThreadTimer::SetTickPlacer(TickPlacer placer, void* context) {
    impl_->placer = placer;
    impl_->placerContext = context;
}
