// The process-wide state: one record, created once by the program (and once by each test) and
// passed to every operation. Which thread may touch what:
//   doc            window thread writes; a tick reads the program and velocity texts under the lock
//   themeName      window thread only (the document's themeName points here once a theme is open)
//   frame, tables  window thread only
//   resolved, voiced, pattern   rebuilt by the window thread under the lock; ticks read them
//   playback       timerId/playing/periodMs: window thread only (a tick may read periodMs:
//                  it changes only while no timer runs)
//   counters       slot/step/previousSlot/lowNotes under the lock (both threads)
//   metronome      under the lock (the window thread, the ticks and the metronome's one-shot)
//   drums, countIn, range, ramp   under the lock (the window thread and the ticks)
//   rampShown      the ticks publish what the ramp plays (relaxed atomics); the window reads it
//   grooves        set once before playback starts; read by the window thread and the ticks
//   playbackLock   held by a tick for its whole run; never held while the timer is killed
//   playhead       a tick publishes the slot it struck (relaxed atomics); the window reads it
//   previewSounding  window thread only: the dialog preview chord that sounds on channel 4
//   midi           any thread (the service serialises whole messages)
//   timer          window thread only
//   sync           under the lock (the window thread, the ticks and the clock's one-shot)
//   clockIn        set once at start-up when a MIDI clock can be followed (else null); see
//                  midi/clock_in.h for its threads
//   link           set once at start-up by the window program (else null): the Link session's
//                  timeline, which only the ticks read (playback/link_timeline.h)
//   takes          set once at start-up (null in most tests); each writer then uses its own ring
//   jackSync       set once at start-up (null in most tests); see playback/sync.h
//   keysFollow     the window thread writes it (atomics); the MIDI input thread reads it
#pragma once

#include "audio/thread_annotations.h"
#include "document/theme_document.h"
#include "harmony/harmony_types.h"
#include "midi/midi_out.h"
#include "playback/playback_types.h"
#include "playback/playhead.h"
#include "playback/preview_chord.h"
#include "playback/timer.h"

struct ClockIn;
struct LinkTimeline;
struct GrooveLibrary;
struct Sync;
struct Takes;

// The playback lock: a mutex that the compiler's thread-safety analysis knows as a capability.
using PlaybackLock = CheckedMutex;

struct Engine {
    explicit Engine(TimerService& timerService) : timer(timerService) {}
    // The metronome's one-shot may still fire into the engine: it goes first. The periodic timer
    // was killed before (the window's shut-down, Stop).
    ~Engine() {
        timer.DestroyOneShot(metronome.oneShot);
        timer.DestroyOneShot(sync.clockOneShot);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    ThemeDocument doc;
    ThemeName themeName;
    PitchFrame frame;  // the frame of range note 60 until the first SetPitchFrame
    KeyTables tables = {};
    ResolvedSlots resolved GUARDED_BY(playbackLock) = {};
    VoicedSlots voiced GUARDED_BY(playbackLock) = {};
    MeterPattern pattern GUARDED_BY(playbackLock);
    PlaybackState playback;
    PlaybackCounters counters GUARDED_BY(playbackLock);
    Metronome metronome GUARDED_BY(playbackLock);
    Drums drums GUARDED_BY(playbackLock);
    CountIn countIn GUARDED_BY(playbackLock);
    LoopRange range GUARDED_BY(playbackLock);
    Ramp ramp GUARDED_BY(playbackLock);
    RampShown rampShown;
    SyncState sync GUARDED_BY(playbackLock);
    ClockIn* clockIn = nullptr;
    LinkTimeline* link = nullptr;
    const GrooveLibrary* grooves = nullptr;
    PlaybackLock playbackLock;
    Playhead playhead;
    PreviewChord previewSounding;
    MidiOut midi;
    TimerService& timer;
    Takes* takes = nullptr;
    Sync* jackSync = nullptr;  // set once at start-up by the window program (null in most tests)
    KeysFollow keysFollow;
};
