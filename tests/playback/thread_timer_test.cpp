// The real timer against the real clock. Bounds are wide on purpose: these runs share a small,
// possibly busy machine, and what they catch (drift, bursts, a tick after kill, a kill that
// waits out its period) is far outside them.
#include "playback/thread_timer.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "playback/playback_types.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void SpinFor(std::int64_t ns) {
    const std::int64_t end = NowNs() + ns;
    while (NowNs() < end) {
    }
}

// What a tick saw, written by the timer thread and read by the test's.
struct TickLog {
    static constexpr int kCapacity = 4096;
    std::array<std::int64_t, kCapacity> timesNs{};
    std::atomic<int> count{0};
    std::atomic<bool> inTick{false};
    std::int64_t busyNs = 0;  // time each tick spends working
    int stallAt = -1;         // the tick that stalls for stallNs instead
    std::int64_t stallNs = 0;
};

void RecordTick(void* context, std::int64_t) {
    auto& log = *static_cast<TickLog*>(context);
    log.inTick.store(true);
    const int n = log.count.load();
    if (n < TickLog::kCapacity) log.timesNs[n] = NowNs();
    if (n == log.stallAt) {
        SpinFor(log.stallNs);
    } else if (log.busyNs > 0) {
        SpinFor(log.busyNs);
    }
    log.inTick.store(false);
    log.count.store(n + 1);
}

// Waits (by sleeping: this is the real clock) until the log holds `n` ticks or `limit` passes.
bool WaitForTicks(const TickLog& log, int n, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (log.count.load() < n) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

TEST(ThreadTimer, FirstTickComesOnePeriodAfterArming) {
    ThreadTimer timer;
    TickLog log;
    const std::int64_t armedNs = NowNs();
    const unsigned id = timer.TimeSetEvent(50, RecordTick, &log);
    ASSERT_NE(id, kNoTimer);
    ASSERT_TRUE(WaitForTicks(log, 1, std::chrono::seconds(5)));
    timer.TimeKillEvent(id);
    const std::int64_t firstNs = log.timesNs[0] - armedNs;
    EXPECT_GE(firstNs, 50 * kMs);
    EXPECT_LT(firstNs, 150 * kMs);
}

// The due times a tick is given, and the tick at which it asks for a new period.
struct PeriodChange {
    ThreadTimer* timer = nullptr;
    std::array<std::int64_t, 16> dueNs{};
    std::atomic<int> count{0};
};

void ChangeAtThirdTick(void* context, std::int64_t dueNs) {
    auto& change = *static_cast<PeriodChange*>(context);
    const int n = change.count.load();
    if (n < 16) change.dueNs[n] = dueNs;
    if (n == 2) change.timer->ChangePeriodFromTick(120);
    change.count.store(n + 1);
}

TEST(ThreadTimer, APeriodChangedInATickTakesItsDeadlineOnExactly) {
    ThreadTimer timer;
    PeriodChange change;
    change.timer = &timer;
    const unsigned id = timer.TimeSetEvent(40, ChangeAtThirdTick, &change);
    ASSERT_NE(id, kNoTimer);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (change.count.load() < 6 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    timer.TimeKillEvent(id);
    ASSERT_GE(change.count.load(), 6);
    // Deadlines, not wake-ups: exact unless a tick comes a whole period late (a stalled machine).
    EXPECT_EQ(change.dueNs[1] - change.dueNs[0], 40 * kMs);
    EXPECT_EQ(change.dueNs[2] - change.dueNs[1], 40 * kMs);
    EXPECT_EQ(change.dueNs[3] - change.dueNs[2], 120 * kMs);
    EXPECT_EQ(change.dueNs[5] - change.dueNs[4], 120 * kMs);
    timer.ChangePeriodFromTick(5);  // outside a tick: nothing
}

TEST(ThreadTimer, RefusesWhatCannotBeArmed) {
    ThreadTimer timer;
    TickLog log;
    EXPECT_EQ(timer.TimeSetEvent(0, RecordTick, &log), kNoTimer);
    EXPECT_EQ(timer.TimeSetEvent(-5, RecordTick, &log), kNoTimer);
    EXPECT_EQ(timer.TimeSetEvent(10, nullptr, &log), kNoTimer);
}

// A period of a minute (a tempo of 1 gives two) must not hold up the kill.
TEST(ThreadTimer, KillWakesATimerAsleepInALongPeriod) {
    ThreadTimer timer;
    TickLog log;
    const unsigned id = timer.TimeSetEvent(60'000, RecordTick, &log);
    ASSERT_NE(id, kNoTimer);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it fall asleep
    const std::int64_t startNs = NowNs();
    timer.TimeKillEvent(id);
    EXPECT_LT(NowNs() - startNs, 500 * kMs);
    EXPECT_EQ(log.count.load(), 0);
}

// Killing right after arming hits the thread at every point of its start and its first look at
// the stop flag; each kill must still return at once.
TEST(ThreadTimer, KillRightAfterArmingReturnsPromptly) {
    ThreadTimer timer;
    TickLog log;
    std::int64_t slowestNs = 0;
    for (int i = 0; i < 300; ++i) {
        const unsigned id = timer.TimeSetEvent(60'000, RecordTick, &log);
        ASSERT_NE(id, kNoTimer);
        if (i % 3 == 1) std::this_thread::yield();
        const std::int64_t startNs = NowNs();
        timer.TimeKillEvent(id);
        slowestNs = std::max(slowestNs, NowNs() - startNs);
    }
    EXPECT_LT(slowestNs, 500 * kMs);
    EXPECT_EQ(log.count.load(), 0);
}

// Each tick works for a while, so a kill often lands inside one: it must wait for that tick to
// end, and nothing may run after it returns.
TEST(ThreadTimer, NoTickRunsOrStartsAfterKill) {
    ThreadTimer timer;
    for (int round = 0; round < 20; ++round) {
        TickLog log;
        log.busyNs = 300'000;
        const unsigned id = timer.TimeSetEvent(1, RecordTick, &log);
        ASSERT_NE(id, kNoTimer);
        ASSERT_TRUE(WaitForTicks(log, 3 + round % 5, std::chrono::seconds(5)));
        SpinFor((round % 4) * 150'000);
        timer.TimeKillEvent(id);
        EXPECT_FALSE(log.inTick.load()) << "round " << round;
        const int countAtKill = log.count.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(log.count.load(), countAtKill) << "round " << round;
    }
}

TEST(ThreadTimer, StaleAndUnknownIdsAreHarmless) {
    ThreadTimer timer;
    timer.TimeKillEvent(kNoTimer);
    timer.TimeKillEvent(12345);  // never armed

    TickLog first;
    const unsigned a = timer.TimeSetEvent(60'000, RecordTick, &first);
    timer.TimeKillEvent(a);
    timer.TimeKillEvent(a);  // twice

    TickLog second;
    const unsigned b = timer.TimeSetEvent(2, RecordTick, &second);
    ASSERT_NE(b, kNoTimer);
    EXPECT_NE(b, a);         // a stale id never names the newer timer...
    timer.TimeKillEvent(a);  // ...so killing it again leaves that one running
    EXPECT_TRUE(WaitForTicks(second, 5, std::chrono::seconds(5)));
    timer.TimeKillEvent(b);
}

TEST(ThreadTimer, TwoTimersRunSideBySideAndTheDestructorKillsThem) {
    TickLog fast;
    TickLog slow;
    {
        ThreadTimer timer;
        const unsigned a = timer.TimeSetEvent(2, RecordTick, &fast);
        const unsigned b = timer.TimeSetEvent(5, RecordTick, &slow);
        ASSERT_NE(a, kNoTimer);
        ASSERT_NE(b, kNoTimer);
        EXPECT_NE(a, b);
        EXPECT_TRUE(WaitForTicks(fast, 10, std::chrono::seconds(5)));
        EXPECT_TRUE(WaitForTicks(slow, 4, std::chrono::seconds(5)));
    }  // both still armed here
    const int fastCount = fast.count.load();
    const int slowCount = slow.count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fast.count.load(), fastCount);
    EXPECT_EQ(slow.count.load(), slowCount);
}

// Every tick spends 1 ms of its 5 ms period working. A timer that sleeps a period after each
// tick never brings two ticks closer than 6 ms and falls 200 ms behind over 200 ticks; on an
// absolute schedule ticks come every 5 ms and never early. (A busy machine may make single ticks
// late and restart the schedule; that moves the grid later, never earlier.)
TEST(ThreadTimer, TicksKeepToTheScheduleWithoutDrift) {
    constexpr int kTicks = 200;
    constexpr std::int64_t kPeriodNs = 5 * kMs;
    ThreadTimer timer;
    TickLog log;
    log.busyNs = 1 * kMs;
    const std::int64_t armedNs = NowNs();
    const unsigned id = timer.TimeSetEvent(5, RecordTick, &log);
    ASSERT_TRUE(WaitForTicks(log, kTicks, std::chrono::seconds(20)));
    timer.TimeKillEvent(id);

    std::array<std::int64_t, kTicks - 1> gapsNs{};
    for (int k = 0; k < kTicks; ++k) {
        ASSERT_GE(log.timesNs[k], armedNs + (k + 1) * kPeriodNs) << "tick " << k << " came early";
        if (k > 0) gapsNs[k - 1] = log.timesNs[k] - log.timesNs[k - 1];
    }
    std::sort(gapsNs.begin(), gapsNs.end());
    EXPECT_LT(gapsNs[gapsNs.size() / 4], kPeriodNs + kMs / 2);  // a quarter of them at most 5.5 ms
}

// Tick 2 stalls for three and a half periods, so tick 3 comes more than a period late. The
// schedule then restarts from tick 3: tick 4 a whole period after it, not a burst of catch-up
// ticks and not the next point of the old grid, and so on from there.
TEST(ThreadTimer, AStallRestartsTheScheduleInsteadOfBursting) {
    constexpr std::int64_t kPeriodNs = 20 * kMs;
    ThreadTimer timer;
    TickLog log;
    log.stallAt = 2;
    log.stallNs = 70 * kMs;
    const unsigned id = timer.TimeSetEvent(20, RecordTick, &log);
    ASSERT_TRUE(WaitForTicks(log, 8, std::chrono::seconds(5)));
    timer.TimeKillEvent(id);

    ASSERT_GE(log.timesNs[3] - log.timesNs[2], log.stallNs);
    for (int k = 4; k < 8; ++k) {
        EXPECT_GE(log.timesNs[k] - log.timesNs[3], (k - 3) * kPeriodNs - kMs) << "tick " << k;
    }
}

}  // namespace

namespace {

// What a one-shot's fires saw: the due time passed, and the clock when it ran.
struct ShotLog {
    std::atomic<int> count{0};
    std::int64_t dueNs[8] = {};
    std::int64_t ranNs[8] = {};
    ThreadTimer* timer = nullptr;
    unsigned id = 0;
    std::int64_t rearmNs = 0;  // the first fire arms it again for this, from inside the fire
};

void RecordShot(void* context, std::int64_t dueNs) {
    auto& log = *static_cast<ShotLog*>(context);
    const int n = log.count.load();
    if (n < 8) {
        log.dueNs[n] = dueNs;
        log.ranNs[n] = NowNs();
    }
    if (n == 0 && log.rearmNs != 0) log.timer->ArmOneShot(log.id, log.rearmNs);
    log.count.store(n + 1);
}

}  // namespace

TEST(ThreadTimerOneShot, FiresOnceAtTheLatestArmingAndAgainWhenArmedFromItsFire) {
    ThreadTimer timer;
    ShotLog log;
    log.timer = &timer;
    const unsigned id = timer.CreateOneShot(RecordShot, &log);
    ASSERT_NE(id, kNoTimer);
    log.id = id;
    const std::int64_t start = NowNs();
    log.rearmNs = start + 60 * kMs;  // set before the first arming: the fire's thread reads it
    timer.ArmOneShot(id, start + 400 * kMs);  // replaced before its time
    timer.ArmOneShot(id, start + 30 * kMs);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (log.count.load() < 2 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(450));  // past the replaced arming
    timer.DestroyOneShot(id);
    ASSERT_EQ(log.count.load(), 2);
    EXPECT_EQ(log.dueNs[0], start + 30 * kMs);
    EXPECT_EQ(log.dueNs[1], start + 60 * kMs);
    EXPECT_GE(log.ranNs[0], log.dueNs[0]);
    EXPECT_GE(log.ranNs[1], log.dueNs[1]);
}

TEST(ThreadTimerOneShot, DestroyedWhileArmedItNeverFires) {
    ShotLog log;
    {
        ThreadTimer timer;
        const unsigned id = timer.CreateOneShot(RecordShot, &log);
        ASSERT_NE(id, kNoTimer);
        timer.ArmOneShot(id, NowNs() + 50 * kMs);
        timer.DestroyOneShot(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // An arming of an id already destroyed is harmless.
        timer.ArmOneShot(id, NowNs());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(log.count.load(), 0);
}
