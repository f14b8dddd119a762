// Clang's thread-safety analysis: the lock rules written where the compiler checks them. Other
// compilers see nothing. Here, at the lowest layer, so that every lock above can be one the
// analysis knows (the playback lock in playback/engine.h, MidiOut's lock in midi/midi_out.h).
//
// The threads a header names as a function's own (docs/architecture.md's thread table says what
// each runs and may touch):
//   window       Qt's event loop: commands, dialogs, Play and Stop, edits, opening and saving
//   timer        the periodic tick, which holds the playback lock for its whole run
//   one-shot     the metronome's and the clock output's timers between two ticks
//   audio        the output's callback (our PulseAudio stream's loop, or FluidSynth's ALSA or
//                JACK driver); it never waits on a lock
//   MIDI input   the input port's thread ("the input thread"), reading the keyboard
//   JACK's process, JACK's notification   the port's JACK client calling us (the table's JACK
//                process and JACK port watch)
//   loader       the synth loader: opens the audio output, loads the SoundFont, then watches the
//                output
//   opening      the port opening: opens the MIDI port within its deadline
//   encoder      one audio file of the export tool, fed from the tool's one thread
//   sending      whichever thread sends through MidiOut, under its lock
//   calling      whichever thread calls, acting on itself
//   any          any of these
#pragma once

#include <mutex>

#if defined(__clang__)
#define SORVANTA_TSA(x) __attribute__((x))
#else
#define SORVANTA_TSA(x)
#endif

#define CAPABILITY(name) SORVANTA_TSA(capability(name))
#define SCOPED_CAPABILITY SORVANTA_TSA(scoped_lockable)
#define GUARDED_BY(lock) SORVANTA_TSA(guarded_by(lock))
#define REQUIRES(...) SORVANTA_TSA(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) SORVANTA_TSA(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) SORVANTA_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) SORVANTA_TSA(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS SORVANTA_TSA(no_thread_safety_analysis)

// A mutex that the analysis knows as a capability (std::mutex of libstdc++ carries no
// annotations).
class CAPABILITY("mutex") CheckedMutex {
  public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

  private:
    std::mutex mutex_;
};

// Holds a CheckedMutex until the end of the scope: `const CheckedLockHold held(out.mutex);`.
class SCOPED_CAPABILITY CheckedLockHold {
  public:
    explicit CheckedLockHold(CheckedMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~CheckedLockHold() RELEASE() { mutex_.unlock(); }
    CheckedLockHold(const CheckedLockHold&) = delete;
    CheckedLockHold& operator=(const CheckedLockHold&) = delete;

  private:
    CheckedMutex& mutex_;
};
