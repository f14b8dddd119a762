// What the ticks need of the Ableton Link session (playback/link_session.h), without its library:
// the ticks of every program and of the plug-in include this, and only the window program links
// Link itself.
#pragma once

#include <cstdint>

struct LinkTimeline {
    void* session = nullptr;
    // Timer thread alone, which is Link's one "audio thread": neither allocates nor waits. From
    // the tick due at `tickNs` (CLOCK_MONOTONIC), whose span is `tickBeats` of the session's
    // beats, the time of the next tick on the session's beat grid with its bar lines every
    // `quantum` beats, and the session's tempo. False while the session is not joined.
    bool (*nextTick)(void* session, double tickBeats, double quantum, std::int64_t tickNs,
                     double& nextNs, double& bpm) = nullptr;
};
