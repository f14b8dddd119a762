// The MIDI output service: open, short message, reset, close. Messages from the window thread, the
// timer thread and the MIDI input thread arrive whole and in the order sent (one lock around every
// operation). Every operation on an output that is not open does nothing. The parts send only
// note-on and program change (a back end may add its own messages at a reset: see
// EndReceiverHolds); the keys played along go out on channel 3 with their controllers, pitch bend
// and channel pressure too (MidiOutPlayAlong).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/thread_annotations.h"
#include "midi/held_keys.h"
#include "midi/sounding_notes.h"

// Why the built-in synthesizer cannot sound, if it cannot.
enum class SoundProblem : std::uint8_t {
    None,                 // it sounds, or is still loading
    NoSoundFont,          // no General MIDI SoundFont installed
    SoundFontUnreadable,  // the SoundFont does not load
    NoSynthesizer,        // the synthesizer could not be made
    NoAudioOutput,        // neither PulseAudio nor ALSA nor JACK opened
    AudioOutputSilent,    // the sound server did not answer in time
    OutputLost,           // the audio output went away while in use; it is being opened again
};

// One destination of the stream. Called with the service's lock held, so a back end sees one
// message at a time; data bytes are always 0-127.
class MidiBackend {
  public:
    virtual ~MidiBackend() = default;
    // Any thread (under the service lock). Must not allocate or block for long: it runs on the tick
    // path.
    virtual void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
    // The same, with the CLOCK_MONOTONIC time the message was due (a tick's deadline, or the
    // time it was sent). A back end that plays on a clock of its own places it there; the
    // others send it now.
    virtual void SendAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                        std::int64_t dueNs) {
        (void)dueNs;
        Send(status, data1, data2);
    }
    // Any thread (under the service lock). A keyboard's message, due at its arrival `arrivedNs`:
    // a back end that plays on a clock of its own sounds it as soon as it can, ahead of the
    // timed messages still waiting for their time; the others send it now.
    virtual void SendAtOnce(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                            std::int64_t arrivedNs) {
        SendAt(status, data1, data2, arrivedNs);
    }
    // Any thread (under the service lock). Called by MidiOutReset after every tracked note was
    // released: silence what still sounds, keep every channel's program.
    virtual void SilenceAll() {}
    // Any thread. What keeps this back end from sounding; None for every back end but the
    // built-in synthesizer, and for it until a failure is known.
    virtual SoundProblem Problem() const { return SoundProblem::None; }
    // Any thread (under the service lock). Called after SilenceAll at every reset and at close:
    // a back end whose receiver may still hold notes whose release it never got ends them here
    // (channel 3 too when `playAlongToo`: at Stop, at close and at the end of a take).
    virtual void EndReceiverHolds(bool /*playAlongToo*/) {}
    // Any thread. True for the built-in synthesizer only: it plays the keys with the treble part's
    // program until the keyboard sends one; no other receiver is sent that program change.
    virtual bool SoundsPlayAlongProgram() const { return false; }
    // Any thread (under the service lock). A MIDI clock message (system real time: clock, Start,
    // Continue, Stop; or the Song Position Pointer before a Continue), `size` bytes, due at
    // `dueNs`. Only the MIDI port sends them (MidiOutClockMessage); the synthesizer has no use
    // for them and a recording does not keep them.
    virtual void SendClock(const std::uint8_t* /*bytes*/, int /*size*/, std::int64_t /*dueNs*/) {}
    // Window thread, without the service lock, before the output closes: a back end with an input
    // stops it here, so its thread no longer waits for the lock that closing holds.
    virtual void CloseInput() {}
};

struct MidiOut {
    CheckedMutex mutex;  // held for each whole operation
    // Changed only by MidiOutOpen and MidiOutClose, on the window thread, which may read them
    // without the lock.
    bool open GUARDED_BY(mutex) = false;
    std::vector<std::unique_ptr<MidiBackend>> backends GUARDED_BY(mutex);  // fixed while open
    // Strikes not yet released, so that a reset can release them.
    SoundingNotes sounding GUARDED_BY(mutex);
    // Set when the output was opened without the built-in synthesizer, and why. Window thread
    // only, so not under the lock.
    SoundProblem missingSynth = SoundProblem::None;
    // How many resets there were: a tick that keeps notes of its own compares it with its last
    // look and forgets what the resets in between released. Read without the lock.
    std::atomic<std::uint32_t> resets{0};
    // What the keyboard holds down on channel 3, released at Stop, close, the end of a take and
    // when its source goes away; never by the edits' resets.
    HeldKeys playAlongHeld GUARDED_BY(mutex);
    // The keyboard sent a program change of its own.
    bool playAlongProgramChosen GUARDED_BY(mutex) = false;
    // Messages of the keyboard an input dropped because its ring was full (an overrun of the
    // ALSA sequencer's input counts one: it does not say how many), counted by the MIDI input
    // thread once it has released what they may have left held. Read without the lock.
    std::atomic<std::uint32_t> playAlongDropped{0};
};

// Window thread. Opens the output over the given back ends (none is allowed: a silent output).
void MidiOutOpen(MidiOut& out, std::vector<std::unique_ptr<MidiBackend>> backends)
    EXCLUDES(out.mutex);
// Any thread. Status in bits 0-7, first data byte in bits 8-15, second in bits 16-23. The message
// is due now, or, inside a tick, at the tick's due time (TickDueTime).
void MidiOutShortMsg(MidiOut& out, std::uint32_t message) EXCLUDES(out.mutex);
// Any thread. The same, due at `dueNs` (CLOCK_MONOTONIC); 0 means now.
void MidiOutShortMsgAt(MidiOut& out, std::uint32_t message, std::int64_t dueNs) EXCLUDES(out.mutex);

// Any thread. A clock message of 1 to 3 bytes (see MidiBackend::SendClock) to every back end, due
// at `dueNs` (0: now). These are the only system messages the program sends, and only while the
// clock output is switched on.
void MidiOutClockMessage(MidiOut& out, const std::uint8_t* bytes, int size, std::int64_t dueNs)
    EXCLUDES(out.mutex);

// Timer thread. While one lives, the messages this thread sends are due at the tick's due time
// (0: when they are sent), so the ticks' own code need not carry it.
class TickDueTime {
  public:
    explicit TickDueTime(std::int64_t dueNs);
    ~TickDueTime();
    TickDueTime(const TickDueTime&) = delete;
    TickDueTime& operator=(const TickDueTime&) = delete;
};
// Timer thread. The due time of the TickDueTime that lives on this thread; 0 when none does.
std::int64_t TickDueNs();
// Any thread. Releases every tracked note on every channel with a note-on of velocity 0, then
// lets each back end silence its voices. Programs stay.
void MidiOutReset(MidiOut& out) EXCLUDES(out.mutex);
// Any thread. MidiOutReset that also ends what a receiver holds on the play-along channel: for
// Stop, close and the end of a take (the edits' resets leave a held play-along key sounding).
void MidiOutResetAll(MidiOut& out) EXCLUDES(out.mutex);
// MIDI input thread. One message of the keyboard (as MidiInFeed gives it, on channel 3) to every
// back end, due at `dueNs` (its arrival: no latency added). A program change of the keyboard's
// own replaces the treble part's program for the keys from then on. A strike sounds note
// `sounds` instead of its key when that is 0-127 (the keys that follow the chord), and the key's
// release then ends that note (HeldKeysPlay). Returns the message sent (on a closed output, the
// message as it came).
InputMessage MidiOutPlayAlong(MidiOut& out, const InputMessage& message, std::int64_t dueNs,
                              int sounds = -1) EXCLUDES(out.mutex);
// Window thread. The treble part's program (0-127) for the keys, on the built-in synthesizer
// only, unless the keyboard chose one.
void MidiOutPlayAlongProgram(MidiOut& out, int program) EXCLUDES(out.mutex);
// Any thread. Releases every key and pedal the keyboard holds, on every back end.
void MidiOutPlayAlongRelease(MidiOut& out) EXCLUDES(out.mutex);
// Any thread. The keys the keyboard holds down now, lowest first, into `notes` (room for 128);
// returns how many. Pedals do not count: a key let go under the sustain pedal is not held. These
// are the keys struck, whatever notes they sound.
int MidiOutHeldKeys(MidiOut& out, int* notes) EXCLUDES(out.mutex);
// Any thread. The bytes a channel message of `status` takes on the wire: 2 for program change and
// channel pressure, else 3.
int ShortMessageSize(std::uint8_t status);

// Window thread, after the timer was killed and the output reset.
void MidiOutClose(MidiOut& out) EXCLUDES(out.mutex);
// Window thread. Why the built-in synthesizer cannot sound: the reason it was left out, else the
// first problem a back end reports, else None.
SoundProblem MidiOutSoundProblem(MidiOut& out) EXCLUDES(out.mutex);

// Packs a short message with every data byte in 0-127: for a note-on (0x9n) a note outside 0-127
// is moved by whole octaves into it (so strike and release still pair), and the velocity is
// clamped; for a program change (0xCn) the program is clamped and the second byte is 0.
std::uint32_t ShortMessage(int status, int data1, int data2);
// NoteOn(c, n, v) of the tick rules: status 0x90 + (c - 1). Channel is 1-16.
void SendNoteOn(MidiOut& out, int channel, int note, int velocity) EXCLUDES(out.mutex);
// Program change on channel 1-16 with the program as sent on the wire (0-127).
void SendProgramChange(MidiOut& out, int channel, int program) EXCLUDES(out.mutex);
