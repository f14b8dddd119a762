// The process-wide state: one record, created once by the program (and once by each test) and
// passed to every operation. Which thread may touch what:
//   doc            window thread writes; a tick reads the program and velocity texts under the lock
//   themeName      window thread only (the document's themeName points here once a theme is open)
//   frame, tables  window thread only
//   resolved, voiced, pattern   rebuilt by the window thread under the lock; ticks read them
//   playback       slot/step/previousSlot/heldEvenLow under the lock (both threads);
//                  timerId/playing/periodMs window thread only (a tick may read periodMs:
//                  it changes only while no timer runs)
//   metronome      under the lock (the window thread, the ticks and the metronome's one-shot)
//   playbackLock   held by a tick for its whole run; never held while the timer is killed
//   midi           any thread (the service serialises whole messages)
//   timer          window thread only
#pragma once

#include <mutex>

#include "document/theme_document.h"
#include "harmony/harmony_types.h"
#include "midi/midi_out.h"
#include "playback/playback_types.h"
#include "playback/timer.h"

struct Engine {
    explicit Engine(TimerService& timerService) : timer(timerService) {}
    // The metronome's one-shot may still fire into the engine: it goes first. The periodic timer
    // was killed before (the window's shut-down, Stop).
    ~Engine() { timer.DestroyOneShot(metronome.oneShot); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ThemeDocument doc;
    ThemeName themeName;
    PitchFrame frame;  // the frame of range note 60 until the first SetPitchFrame
    KeyTables tables = {};
    ResolvedSlots resolved = {};
    VoicedSlots voiced = {};
    MeterPattern pattern;
    PlaybackState playback;
    Metronome metronome;
    std::mutex playbackLock;
    MidiOut midi;
    TimerService& timer;
};
