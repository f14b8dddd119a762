#include "midi/jack_port_in.h"

#include <jack/midiport.h>
#include <time.h>

#include <system_error>

#include "audio/monotonic_clock.h"
#include "midi/midi_out.h"

namespace {

constexpr const char* kInputPortName = "Sorvanta in";

}  // namespace

JackInput::JackInput() {
    sem_init(&wake_, 0, 0);
}

JackInput::~JackInput() {
    Close();
    sem_destroy(&wake_);
}

void JackInput::SetSink(const PlayAlongSink* sink) {
    if (sink == nullptr) return;
    sink_ = *sink;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return;
    }
    open_.store(true, std::memory_order_release);
}

jack_port_t* JackInput::Attach(jack_client_t* client) {
    if (!open_.load(std::memory_order_acquire)) return nullptr;
    return jack_port_register(client, kInputPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
}

// Window thread (or the opening thread).
void JackInput::Close() {
    open_.store(false, std::memory_order_release);
    if (!thread_.joinable()) return;
    stopping_.store(true, std::memory_order_release);
    sem_post(&wake_);
    thread_.join();
}

// JACK's notification threads. Any disconnection from the input may have taken a keyboard with
// keys held down: what it holds is released (a key still held on another source sounds again at
// its next strike).
void JackInputPortConnected(JackInput& input, jack_client_t* client, jack_port_t* port,
                            jack_port_id_t a, jack_port_id_t b, int connect) {
    if (connect != 0 || port == nullptr) return;
    if (jack_port_by_id(client, a) == port || jack_port_by_id(client, b) == port)
        input.RequestRelease();
}

void JackInputServerGone(JackInput& input) {
    input.RequestRelease();
}

void JackInput::RequestRelease() {
    releaseRequested_.store(true, std::memory_order_release);
    sem_post(&wake_);
}

// The input thread. Events were dropped where the count changes: whatever they were, release
// what the keys hold and start the next message afresh.
void JackInput::AfterGap() {
    parser_ = MidiInParser{};
    if (sink_.out == nullptr) return;
    MidiOutPlayAlongRelease(*sink_.out);
}

void JackInput::Run() {
    while (!stopping_.load(std::memory_order_acquire)) {
        while (sem_wait(&wake_) != 0) {
        }
        std::uint64_t read = read_.load(std::memory_order_relaxed);
        const std::uint64_t written = written_.load(std::memory_order_acquire);
        for (; read != written; ++read) {
            const JackInputEvent& event = ring_[read % kRingSize];
            if (event.droppedBefore != droppedSeen_) {
                CountDropped(event.droppedBefore);
                AfterGap();
            }
            PlayAlongDeliver(sink_, parser_, event.bytes, event.size, event.arrivalNs);
        }
        read_.store(read, std::memory_order_release);
        // Drops after the last event written: seen together with every event written before
        // them (the process thread counts them after it publishes those).
        const std::uint32_t dropped = dropped_.load(std::memory_order_acquire);
        if (dropped != droppedSeen_ && written_.load(std::memory_order_acquire) == read) {
            CountDropped(dropped);
            AfterGap();
        }
        if (releaseRequested_.exchange(false, std::memory_order_acq_rel) && sink_.out != nullptr)
            MidiOutPlayAlongRelease(*sink_.out);
    }
}

// The input thread. `dropped` is the process thread's count at a gap.
void JackInput::CountDropped(std::uint32_t dropped) {
    if (sink_.out != nullptr)
        sink_.out->playAlongDropped.fetch_add(dropped - droppedSeen_, std::memory_order_relaxed);
    droppedSeen_ = dropped;
}

// JACK's process thread. Each event is timed at its frame on JACK's clock, moved onto
// CLOCK_MONOTONIC; a SysEx (longer than any channel message) is passed on as its two ends only,
// so it still ends the running status. What finds the ring full is dropped and counted, and the
// next event written carries the count so the input thread knows where the gap lies.
void JackInputProcess(JackInput& input, jack_client_t* client, jack_port_t* port,
                      jack_nframes_t frames) {
    if (port == nullptr || !input.open_.load(std::memory_order_acquire)) return;
    void* buffer = jack_port_get_buffer(port, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    if (count == 0) return;
    const std::int64_t jackToMonotonicNs =
        MonotonicNowNs() - static_cast<std::int64_t>(jack_get_time()) * 1000;
    const jack_nframes_t cycleStart = jack_last_frame_time(client);
    std::uint64_t written = input.written_.load(std::memory_order_relaxed);
    const std::uint32_t droppedBefore = input.dropped_.load(std::memory_order_relaxed);
    std::uint32_t dropped = 0;
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
        if (written - input.read_.load(std::memory_order_acquire) >= JackInput::kRingSize) {
            dropped = count - i;  // the rest of the cycle: the order of what is kept stays
            break;
        }
        JackInputEvent& slot = input.ring_[written % JackInput::kRingSize];
        slot.droppedBefore = droppedBefore;
        slot.arrivalNs =
            static_cast<std::int64_t>(jack_frames_to_time(client, cycleStart + event.time)) *
                1000 +
            jackToMonotonicNs;
        if (event.size <= 3) {
            for (std::size_t k = 0; k < event.size; ++k) slot.bytes[k] = event.buffer[k];
            slot.size = static_cast<std::uint8_t>(event.size);
        } else {
            slot.bytes[0] = 0xF0;
            slot.bytes[1] = 0xF7;
            slot.size = 2;
        }
        ++written;
    }
    input.written_.store(written, std::memory_order_release);
    if (dropped != 0) input.dropped_.store(droppedBefore + dropped, std::memory_order_release);
    sem_post(&input.wake_);
}
