// The two rules every window-thread operation of playback follows, in one place so that each use
// is easy to see: the playback lock is taken for a scope, and the timer is killed without it.
#pragma once

#include "playback/engine.h"

// Window thread, or a tick. Holds the playback lock until the end of the scope, so a tick sees
// the change made inside it wholly before or wholly after. Usage:
// `const PlaybackLockHold locked(engine);`
class SCOPED_CAPABILITY PlaybackLockHold {
  public:
    explicit PlaybackLockHold(Engine& engine) ACQUIRE(engine.playbackLock)
        : lock_(engine.playbackLock) {
        lock_.lock();
    }
    ~PlaybackLockHold() RELEASE() { lock_.unlock(); }
    PlaybackLockHold(const PlaybackLockHold&) = delete;
    PlaybackLockHold& operator=(const PlaybackLockHold&) = delete;

  private:
    PlaybackLock& lock_;
};

// Window thread, never with the playback lock held: the kill waits for a running tick, and that
// tick holds the lock for its whole run.
inline void KillPlaybackTimer(Engine& engine) EXCLUDES(engine.playbackLock) {
    engine.timer.TimeKillEvent(engine.playback.timerId);
    engine.playback.timerId = kNoTimer;
}
