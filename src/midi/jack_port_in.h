// The input port "Sorvanta in" on the JACK client that holds the output port: JACK's process
// thread only copies each event with its time into a ring, and a thread of the input's own plays
// it (the output service takes a lock, which the process thread must never wait for).
#pragma once

#include <jack/jack.h>
#include <semaphore.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "midi/midi_in_parse.h"
#include "midi/play_along_in.h"

struct JackInputEvent {
    std::int64_t arrivalNs = 0;       // CLOCK_MONOTONIC
    std::uint32_t droppedBefore = 0;  // events dropped for want of room before this one
    std::uint8_t bytes[3] = {};
    std::uint8_t size = 0;
};

class JackInput {
  public:
    JackInput();
    ~JackInput();
    JackInput(const JackInput&) = delete;
    JackInput& operator=(const JackInput&) = delete;

    // The opening thread, before the first client is attached. With a sink, starts the input
    // thread; without one (or with no thread) there is no input.
    void SetSink(const PlayAlongSink* sink);
    // The opening thread (or the one that opens the client again after its server went away),
    // before the client is activated. Registers the port on `client` when there is an input, and
    // returns it; null: no input on this client.
    jack_port_t* Attach(jack_client_t* client);
    // Window thread (or the opening thread). Stops the input thread; the port stays registered
    // until the client closes, and what arrives after is dropped. Safe to call again.
    void Close();

    // JACK's process thread of `client`, every cycle; `port` is what Attach gave for it. Never
    // waits, never allocates.
    friend void JackInputProcess(JackInput& input, jack_client_t* client, jack_port_t* port,
                                 jack_nframes_t frames);
    // JACK's notification thread of `client`: a connection of a port of the client came or
    // went, or the server went away.
    friend void JackInputPortConnected(JackInput& input, jack_client_t* client, jack_port_t* port,
                                       jack_port_id_t a, jack_port_id_t b, int connect);
    friend void JackInputServerGone(JackInput& input);

  private:
    // A flood of 10 000 events a second fills it only when the input thread is held up for
    // 400 ms. What finds it full is dropped and counted; since a dropped event may be a release,
    // the input thread then releases every key and pedal held and forgets the running status,
    // so no key stays sounding (a key still held sounds again at its next strike).
    static constexpr std::size_t kRingSize = 4096;

    // The input thread.
    void Run();
    void AfterGap();
    void CountDropped(std::uint32_t dropped);
    // Any thread: the input thread releases what the keys hold at its next wake.
    void RequestRelease();

    PlayAlongSink sink_;
    MidiInParser parser_;  // the input thread's
    sem_t wake_;
    std::thread thread_;
    std::atomic<bool> open_{false};  // events are taken and played
    std::atomic<bool> stopping_{false};
    std::atomic<bool> releaseRequested_{false};  // a source went away
    std::array<JackInputEvent, kRingSize> ring_{};
    std::atomic<std::uint64_t> written_{0};  // by the process thread
    std::atomic<std::uint64_t> read_{0};     // by the input thread
    std::atomic<std::uint32_t> dropped_{0};  // by the process thread, after `written_`
    std::uint32_t droppedSeen_ = 0;          // the input thread's
};

void JackInputProcess(JackInput& input, jack_client_t* client, jack_port_t* port,
                      jack_nframes_t frames);
void JackInputPortConnected(JackInput& input, jack_client_t* client, jack_port_t* port,
                            jack_port_id_t a, jack_port_id_t b, int connect);
void JackInputServerGone(JackInput& input);
