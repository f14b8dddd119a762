// The MIDI output service: open, short message, reset, close. Messages from the window thread and
// the timer thread arrive whole and in the order sent (one lock around every operation). Every
// operation on an output that is not open does nothing. Only note-on and program change go out
// (a back end may add its own messages at a reset: see EndReceiverHolds).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One destination of the stream. Called with the service's lock held, so a back end sees one
// message at a time; data bytes are always 0-127.
class MidiBackend {
  public:
    virtual ~MidiBackend() = default;
    // Any thread (under the service lock). Must not allocate or block for long: it runs on the tick
    // path.
    virtual void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
    // Any thread (under the service lock). Called by MidiOutReset after every tracked note was
    // released: silence what still sounds, keep every channel's program.
    virtual void SilenceAll() {}
    // Any thread (under the service lock). Called after SilenceAll at every reset and at close:
    // a back end whose receiver may still hold notes whose release it never got ends them here
    // (channel 3 too when `playAlongToo`: at Stop, at close and at the end of a take).
    virtual void EndReceiverHolds(bool /*playAlongToo*/) {}
};

struct MidiOut {
    std::mutex mutex;  // held for each whole operation
    bool open = false;
    std::vector<std::unique_ptr<MidiBackend>> backends;  // fixed while open
    // Strikes not yet released, per channel (0-15) and note, so that a reset can release them.
    std::uint16_t sounding[16][128] = {};
    // How many resets there were: a tick that keeps notes of its own compares it with its last
    // look and forgets what the resets in between released. Read without the lock.
    std::atomic<std::uint32_t> resets{0};
};

// Window thread. Opens the output over the given back ends (none is allowed: a silent output).
void MidiOutOpen(MidiOut& out, std::vector<std::unique_ptr<MidiBackend>> backends);
// Any thread. Status in bits 0-7, first data byte in bits 8-15, second in bits 16-23.
void MidiOutShortMsg(MidiOut& out, std::uint32_t message);
// Any thread. Releases every tracked note on every channel with a note-on of velocity 0, then
// lets each back end silence its voices. Programs stay.
void MidiOutReset(MidiOut& out);
// Any thread. MidiOutReset that also ends what a receiver holds on the play-along channel: for
// Stop, close and the end of a take (the edits' resets leave a held play-along key sounding).
void MidiOutResetAll(MidiOut& out);
// Window thread, after the timer was killed and the output reset.
void MidiOutClose(MidiOut& out);

// Packs a short message with every data byte in 0-127: for a note-on (0x9n) a note outside 0-127
// is moved by whole octaves into it (so strike and release still pair), and the velocity is
// clamped; for a program change (0xCn) the program is clamped and the second byte is 0.
std::uint32_t ShortMessage(int status, int data1, int data2);
// NoteOn(c, n, v) of the tick rules: status 0x90 + (c - 1). Channel is 1-16.
void SendNoteOn(MidiOut& out, int channel, int note, int velocity);
// Program change on channel 1-16 with the program as sent on the wire (0-127).
void SendProgramChange(MidiOut& out, int channel, int program);
