// How punctual the timer service is: lateness of every tick against its due time (p50, p99,
// p99.9, max), drift between the start and the end of the run and CPU time per tick, at 20 ms and
// 1 ms periods. Beside it, in the same run, a bare clock_nanosleep loop on absolute deadlines at
// the same scheduling policy and priority: the machine's own wake-up floor.
//
//   bench-timer [--seconds N] [--period MS]...     (default: 20 s each at 20 ms and at 1 ms)
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "playback/thread_timer.h"

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

std::int64_t ReadClock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
std::int64_t NowNs() {
    return ReadClock(CLOCK_MONOTONIC);
}
std::int64_t ThreadCpuNs() {
    return ReadClock(CLOCK_THREAD_CPUTIME_ID);
}

// What one run of ticks measured. The buffers are sized before the run, so measuring does
// not allocate on the timer thread.
struct Run {
    std::int64_t periodNs = 0;
    std::vector<std::int64_t> latenessNs;
    std::atomic<int> ticks{0};
    int wanted = 0;
    std::int64_t anchorNs = 0;  // due time of tick 0 of the current schedule
    std::int64_t k = 1;
    int restarts = 0;
    std::int64_t cpuAtFirstNs = 0;
    std::int64_t cpuAtLastNs = 0;
    int policy = SCHED_OTHER;
    int priority = 0;
};

// Timer thread. Follows the service's own rule for its schedule (a tick more than a period
// late starts a new one from now), so the lateness is measured against the real due time.
void Tick(void* context, std::int64_t) {
    Run& run = *static_cast<Run*>(context);
    const std::int64_t nowNs = NowNs();
    const int n = run.ticks.load(std::memory_order_relaxed);
    if (n >= run.wanted) return;
    std::int64_t lateNs = nowNs - (run.anchorNs + run.k * run.periodNs);
    if (lateNs > run.periodNs) {
        ++run.restarts;
        run.anchorNs = nowNs;
        run.k = 1;
    } else {
        ++run.k;
    }
    run.latenessNs[n] = lateNs;
    if (n == 0) {
        sched_param param{};
        pthread_getschedparam(pthread_self(), &run.policy, &param);
        run.priority = param.sched_priority;
        run.cpuAtFirstNs = ThreadCpuNs();
    }
    if (n == run.wanted - 1) run.cpuAtLastNs = ThreadCpuNs();
    run.ticks.store(n + 1, std::memory_order_release);
}

void Prepare(Run& run, int periodMs, double seconds) {
    run.periodNs = periodMs * kNsPerMs;
    run.wanted = std::max(10, static_cast<int>(seconds * 1000 / periodMs));
    run.latenessNs.assign(run.wanted, 0);
}

void MeasureService(Run& run) {
    ThreadTimer timer;
    run.anchorNs = NowNs();
    const unsigned id = timer.TimeSetEvent(static_cast<int>(run.periodNs / kNsPerMs), Tick, &run);
    while (run.ticks.load(std::memory_order_acquire) < run.wanted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    timer.TimeKillEvent(id);
}

// The same deadlines with nothing around them: its own thread, the policy and priority that
// the service's thread got, 1 ns timer slack, clock_nanosleep on the absolute due time.
void MeasureBareLoop(Run& run, int policy, int priority) {
    std::thread thread([&run, policy, priority] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        sched_param param{};
        param.sched_priority = priority;
        pthread_setschedparam(pthread_self(), policy, &param);
        run.anchorNs = NowNs();
        run.k = 1;
        while (run.ticks.load(std::memory_order_relaxed) < run.wanted) {
            const std::int64_t dueNs = run.anchorNs + run.k * run.periodNs;
            const timespec due{static_cast<time_t>(dueNs / 1'000'000'000),
                               static_cast<long>(dueNs % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
            }
            Tick(&run, dueNs);
        }
    });
    thread.join();
}

double Percentile(const std::vector<std::int64_t>& sorted, double p) {
    const std::size_t index =
        std::min(sorted.size() - 1, static_cast<std::size_t>(p / 100.0 * sorted.size()));
    return sorted[index] / 1000.0;
}

double MedianUs(std::vector<std::int64_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2] / 1000.0;
}

void Report(const char* what, const Run& run) {
    const int n = run.ticks.load();
    std::vector<std::int64_t> sorted(run.latenessNs.begin(), run.latenessNs.begin() + n);
    std::sort(sorted.begin(), sorted.end());
    // Drift: how much later the last ticks come than the first ones; zero on a schedule
    // that does not accumulate error.
    const int window = std::min(100, n / 2);
    const double driftUs = MedianUs({run.latenessNs.end() - window, run.latenessNs.end()}) -
                           MedianUs({run.latenessNs.begin(), run.latenessNs.begin() + window});
    const double cpuUs = (run.cpuAtLastNs - run.cpuAtFirstNs) / 1000.0 / std::max(1, n - 1);
    std::printf("| %-8s | %5.0f ms | %6d | %8.1f | %8.1f | %8.1f | %8.1f | %8.1f | %8d | %8.2f |\n",
                what, run.periodNs / 1e6, n, Percentile(sorted, 50), Percentile(sorted, 99),
                Percentile(sorted, 99.9), sorted.back() / 1000.0, driftUs, run.restarts, cpuUs);
}

const char* PolicyName(int policy) {
    return policy == SCHED_FIFO ? "SCHED_FIFO" : policy == SCHED_RR ? "SCHED_RR" : "SCHED_OTHER";
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    std::vector<int> periods;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--period") && i + 1 < argc) {
            periods.push_back(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--period MS]...\n", argv[0]);
            return 2;
        }
    }
    if (periods.empty()) periods = {20, 1};
    if (seconds <= 0 || std::any_of(periods.begin(), periods.end(), [](int p) { return p < 1; })) {
        std::fprintf(stderr, "%s: seconds and periods must be positive\n", argv[0]);
        return 2;
    }

    std::printf(
        "| loop     | period   |  ticks | p50 (us) | p99 (us) | p99.9 us | max (us) | drift us | "
        "restarts | CPU/tick us |\n");
    std::printf(
        "|----------|----------|--------|----------|----------|----------|----------|----------|---"
        "-------|----------|\n");
    std::string policies;
    for (const int period : periods) {
        Run service;
        Prepare(service, period, seconds);
        MeasureService(service);
        Report("service", service);
        Run bare;
        Prepare(bare, period, seconds);
        MeasureBareLoop(bare, service.policy, service.priority);
        Report("bare", bare);
        if (policies.empty()) {
            policies = std::string(PolicyName(service.policy)) + " priority " +
                       std::to_string(service.priority);
        }
    }
    std::printf("\ntimer threads ran at %s; lateness is measured against each tick's due time\n",
                policies.c_str());
    return 0;
}
