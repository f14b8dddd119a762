/*
 * Follows a MIDI clock sender by passing each clock byte through the delay-locked loop and copying
 * the result into atomics for other threads. Start and Continue only arm startPending; the next
 * clock becomes clock 0 and sets the run going. A change of the running flag raises a counter and
 * writes the eventfd, so the window thread wakes and then drains it. As a silent sender gives no
 * Stop, the window thread also compares the last arrival with the current time to end the run.
 */
#include "midi/clock_in.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>

namespace {

constexpr int kClocksPerBeat = 24;
constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kStart = 0xFA;
constexpr std::uint8_t kContinue = 0xFB;
constexpr std::uint8_t kStop = 0xFC;

// The MIDI input thread (or the window thread, ending a stalled run).
void SetRunning(ClockIn& in, bool running) {
    // The flag is stored before the count and the wake, so a woken window finds the new state.
    in.running.store(running, std::memory_order_release);
    in.changes.fetch_add(1, std::memory_order_acq_rel);
    const std::uint64_t one = 1;
    if (in.wakeFd >= 0 && write(in.wakeFd, &one, sizeof one) < 0) {
        // Full only after 2^64 - 1 unread wakes: the window reads `changes` anyway.
    }
}

// The MIDI input thread: publishes the clock's state to its readers, inside a sequence count.
void Publish(ClockIn& in) {
    const std::uint32_t s = in.sequence.load(std::memory_order_relaxed);
    in.sequence.store(s + 1, std::memory_order_relaxed);
    // With the odd count ordered before the values, a reader that picks up a new value also finds
    // the count changed and retries.
    std::atomic_thread_fence(std::memory_order_release);
    in.known.store(ClockDllLocked(in.dll), std::memory_order_relaxed);
    in.publishedClock.store(in.clock, std::memory_order_relaxed);
    in.nextDueNs.store(in.dll.expectedNs, std::memory_order_relaxed);
    in.periodNs.store(in.dll.periodNs, std::memory_order_relaxed);
    in.sequence.store(s + 2, std::memory_order_release);
}

}  // namespace

ClockIn::ClockIn() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ClockIn::~ClockIn() {
    if (wakeFd >= 0) close(wakeFd);
}

void ClockInFeed(ClockIn& in, std::uint8_t byte, std::int64_t arrivalNs) {
    switch (byte) {
        case kClock: {
            // After a silence of more than a beat the old period says nothing: start anew.
            const std::int64_t last = in.lastArrivalNs.load(std::memory_order_relaxed);
            // At 120 BPM a period is about 20.8 ms, so a gap over 500 ms resets the loop; the
            // position is then unknown until a second clock arrives.
            if (ClockDllLocked(in.dll) &&
                static_cast<double>(arrivalNs - last) > kClocksPerBeat * in.dll.periodNs)
                ClockDllReset(in.dll);
            in.lastArrivalNs.store(arrivalNs, std::memory_order_relaxed);
            ClockDllFeed(in.dll, arrivalNs);
            if (in.startPending) {
                in.startPending = false;
                in.clock = 0;
                // Published before the flag is raised: whoever sees the run going must not read
                // the clock number from before Start.
                Publish(in);
                SetRunning(in, true);
                return;
            }
            ++in.clock;
            Publish(in);
            return;
        }
        case kStart:
        case kContinue:
            in.startPending = true;
            return;
        case kStop:
            in.startPending = false;
            // A Stop outside a run causes no change and no wake.
            if (in.running.load(std::memory_order_acquire)) SetRunning(in, false);
            return;
        default:
            return;
    }
}

ClockPosition ClockInPosition(const ClockIn& in) {
    ClockPosition position;
    for (;;) {
        const std::uint32_t before = in.sequence.load(std::memory_order_acquire);
        if ((before & 1) != 0) continue;  // a write in progress: a few stores, then it ends
        position.known = in.known.load(std::memory_order_relaxed);
        position.clock = in.publishedClock.load(std::memory_order_relaxed);
        position.nextDueNs = in.nextDueNs.load(std::memory_order_relaxed);
        position.periodNs = in.periodNs.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (in.sequence.load(std::memory_order_relaxed) == before) return position;
    }
}

double ClockInBpm(const ClockIn& in) {
    const ClockPosition position = ClockInPosition(in);
    if (!position.known || position.periodNs <= 0) return 0;
    return 60e9 / (kClocksPerBeat * position.periodNs);
}

bool ClockInEndIfStalled(ClockIn& in, std::int64_t nowNs) {
    if (!in.running.load(std::memory_order_acquire)) return false;
    const ClockPosition position = ClockInPosition(in);
    // Without a period the limit is one second, a beat at 60 BPM.
    const double beatNs = position.known ? kClocksPerBeat * position.periodNs : 1e9;
    const std::int64_t last = in.lastArrivalNs.load(std::memory_order_relaxed);
    if (static_cast<double>(nowNs - last) <= beatNs) return false;
    SetRunning(in, false);
    return true;
}

void ClockInDrainWake(ClockIn& in) {
    std::uint64_t count = 0;
    // One read zeroes the counter, however many changes were written.
    if (in.wakeFd >= 0 && read(in.wakeFd, &count, sizeof count) < 0) {
        // Nothing to read: another look emptied it.
    }
}
