// Which slot sounds, published by the ticks for the window: one atomic word that a tick writes
// with a relaxed store (no lock, no wait, no allocation) and the window reads when it polls.
#pragma once

#include <atomic>
#include <cstdint>

struct Playhead {
    // Bits 8-63: the steady clock in microseconds when the tick struck the slot; bits 0-7: the
    // playing position + 1, 0 when nothing is marked. One word, so a reader never sees the time of
    // one tick with the position of another.
    std::atomic<std::uint64_t> published{0};
    // How long the audio path takes from a sent note to the loudspeaker, in microseconds; 0 where
    // it is not known. Written by the output that knows it, read by the window.
    std::atomic<std::int64_t> outputLatencyUs{0};
};

struct PlayheadMark {
    int position = -1;         // the playing position struck last, -1 for none
    std::int64_t heardUs = 0;  // when it is heard: the tick's time plus the output latency
};

// Any thread. The steady clock that the marks are timed on, in microseconds.
std::int64_t PlayheadClockUs();

// Timer thread, inside a tick. `position` (0-15) is the slot that sounds from now on.
void PublishPlayhead(Playhead& playhead, int position);
// Window thread, with no tick running (after the timer was killed): nothing is marked.
void ClearPlayhead(Playhead& playhead);
// Any thread. The last published mark.
PlayheadMark ReadPlayhead(const Playhead& playhead);
