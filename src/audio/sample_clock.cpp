#include "audio/sample_clock.h"

namespace {

constexpr int kReadTries = 4;

}  // namespace

// A sequence lock: readers see the version odd, or changed, and read again.
void WriteSampleClock(SampleClock& out, std::uint32_t locks, double frame, double timeNs,
                      double nsPerFrame, double nominalHz) {
    const std::uint32_t version = out.version.load(std::memory_order_relaxed);
    out.version.store(version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    out.locks.store(locks, std::memory_order_relaxed);
    out.frame.store(frame, std::memory_order_relaxed);
    out.timeNs.store(timeNs, std::memory_order_relaxed);
    out.nsPerFrame.store(nsPerFrame, std::memory_order_relaxed);
    out.nominalHz.store(nominalHz, std::memory_order_relaxed);
    out.version.store(version + 2, std::memory_order_release);
}

// The end of the current period, and the loop's filtered period rather than this period's span
// (which holds the loop's correction for one callback's jitter): the best guess of where later
// frames will sound.
void PublishSampleClock(SampleClock& out, const AudioClock& clock, std::int64_t latencyNs) {
    if (!clock.locked) return;
    WriteSampleClock(out, clock.locks, static_cast<double>(clock.frame + clock.periodFrames),
          clock.t1 - static_cast<double>(latencyNs), clock.e2 / clock.periodFrames,
          clock.sampleRate);
}

void UnpublishSampleClock(SampleClock& out) {
    WriteSampleClock(out, 0, 0, 0, 0, 0);
}

bool ReadSampleClock(const SampleClock& in, SampleClockView& view) {
    for (int tries = 0; tries < kReadTries; ++tries) {
        const std::uint32_t before = in.version.load(std::memory_order_acquire);
        if (before % 2 != 0) continue;
        view.locks = in.locks.load(std::memory_order_relaxed);
        view.frame = in.frame.load(std::memory_order_relaxed);
        view.timeNs = in.timeNs.load(std::memory_order_relaxed);
        view.nsPerFrame = in.nsPerFrame.load(std::memory_order_relaxed);
        view.nominalHz = in.nominalHz.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (in.version.load(std::memory_order_relaxed) != before) continue;
        return view.nsPerFrame > 0 && view.nominalHz > 0;
    }
    return false;
}
