// The two rules every window-thread operation of playback follows, in one place so that each use
// is easy to see: the playback lock is taken for a scope, and the timer is killed without it.
#pragma once

#include <mutex>

#include "playback/engine.h"

// Window thread. Holds the playback lock until the end of the caller's scope, so a tick sees the
// change made inside it wholly before or wholly after. Usage: `const auto locked =
// HoldPlaybackLock(engine);`
[[nodiscard]] inline std::lock_guard<std::mutex> HoldPlaybackLock(Engine& engine) {
    return std::lock_guard<std::mutex>(engine.playbackLock);
}

// Window thread, never with the playback lock held: the kill waits for a running tick, and that
// tick holds the lock for its whole run.
inline void KillPlaybackTimer(Engine& engine) {
    engine.timer.TimeKillEvent(engine.playback.timerId);
    engine.playback.timerId = kNoTimer;
}
