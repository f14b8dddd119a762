// The process-wide state: one record, created once by the program (and once by each test) and
// passed to every operation. Which thread may touch what:
//   doc            window thread writes; a tick reads the program and velocity texts under the lock
//   themeName      window thread only (the document's themeName points here once a theme is open)
//   frame, tables  window thread only
//   resolved, voiced, pattern   rebuilt by the window thread under the lock; ticks read them
//   playback       slot/step/previousSlot/lowNotes under the lock (both threads);
//                  timerId/playing/periodMs window thread only
//   playbackLock   held by a tick for its whole run; never held while the timer is killed
//   midi           any thread (the service serialises whole messages)
//   timer          window thread only
#pragma once

#include <mutex>

#include "harmony/harmony_types.h"
#include "playback/midi_out.h"
#include "playback/playback_types.h"
#include "playback/timer.h"
#include "shell/fixed_text.h"
#include "shell/theme_document.h"

using ThemeName = FixedText<100>;  // at most 99 bytes and the terminator

struct Engine {
    explicit Engine(TimerService& timerService) : timer(timerService) {}
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ThemeDocument doc;
    ThemeName themeName;
    PitchFrame frame;  // the frame of range note 60 until the first SetPitchFrame
    ChordTable tables[kRelatedKeyCount] = {};
    ResolvedSlot resolved[kSlotCount] = {};
    VoicedSlot voiced[kSlotCount] = {};
    MeterPattern pattern;
    PlaybackState playback;
    std::mutex playbackLock;
    MidiOut midi;
    TimerService& timer;
};
