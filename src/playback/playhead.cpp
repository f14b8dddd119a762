/*
 * Packs the struck position and its time into one atomic word and unpacks it for the reader, who
 * adds the output latency.
 */
#include "playback/playhead.h"

#include <chrono>

std::int64_t PlayheadClockUs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

void PublishPlayhead(Playhead& playhead, int position) {
    const auto time = static_cast<std::uint64_t>(PlayheadClockUs());
    // Position 5 is stored as 6, so a zero low byte, as ClearPlayhead leaves it, is free to mean
    // that nothing is marked.
    const auto slot = static_cast<std::uint64_t>(position + 1) & 0xFF;
    playhead.published.store(time << 8 | slot, std::memory_order_relaxed);
}

void ClearPlayhead(Playhead& playhead) {
    playhead.published.store(0, std::memory_order_relaxed);
}

PlayheadMark ReadPlayhead(const Playhead& playhead) {
    const std::uint64_t word = playhead.published.load(std::memory_order_relaxed);
    PlayheadMark mark;
    const int slot = static_cast<int>(word & 0xFF);
    if (slot == 0) return mark;
    mark.position = slot - 1;
    mark.heardUs = static_cast<std::int64_t>(word >> 8) +
                   playhead.outputLatencyUs.load(std::memory_order_relaxed);
    return mark;
}
