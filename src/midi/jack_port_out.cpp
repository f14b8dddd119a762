#include "midi/jack_port_out.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "midi/jack_port_in.h"
#include "midi/receiver_holds.h"
#include "midi/synth_out_devices.h"

namespace {

constexpr const char* kPortName = "Sorvanta";
// A reset releases at most 16 x 128 keys, each as often as it was struck; what a few cycles of a
// busy theme send is far less. A message that finds the ring full is dropped, never waited for.
constexpr std::size_t kRingSize = 8192;
// How long closing waits for the server to take the last messages and finish the cycle after.
constexpr auto kDeliveryDeadline = std::chrono::seconds(1);
// Cycles to see after the one that carried the last message: the receivers downstream of the port
// read it within that cycle, so once the next one has run they have it.
constexpr std::uint64_t kCyclesAfter = 2;

struct Message {
    std::uint8_t bytes[3];
    std::uint8_t size;
};

class JackPortBackend final : public MidiBackend {
  public:
    // Any thread but the tick's. False when no server answers or the port cannot be made. An
    // input port that cannot be made is left out.
    bool Open(const PlayAlongSink* input) {
        jack_status_t status{};
        client_ = jack_client_open(kPortName, JackNoStartServer, &status);
        if (client_ == nullptr) return false;
        port_ = jack_port_register(client_, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (port_ == nullptr) return false;
        if (input != nullptr && !input_.Open(client_, *input)) input_.Close();
        if (jack_set_process_callback(client_, Process, this) != 0) return false;
        active_ = jack_activate(client_) == 0;
        return active_;
    }

    // Window thread, without the service lock.
    void CloseInput() override { input_.Close(); }

    // Window thread (or the opening thread when it came too late). Waits, within its deadline,
    // until the server has carried everything sent; then sends All Notes Off and sustain off once
    // more, in a cycle of their own, so that a receiver that missed the cycle of the last releases
    // (a late reader: the server does not wait for it) still ends its notes; then leaves the
    // server.
    ~JackPortBackend() override {
        input_.Close();
        if (client_ == nullptr) return;
        if (active_) {
            bool delivered = WaitUntilDelivered();
            EndReceiverHolds(true);
            delivered = WaitUntilDelivered() && delivered;
            if (!delivered)
                std::fputs("Sorvanta: the JACK server did not take the last MIDI messages.\n",
                           stderr);
            jack_deactivate(client_);
        }
        jack_client_close(client_);
    }

    // Any thread (under the service lock, so one producer). Never waits: into the ring.
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        Push({{status, data1, data2}, static_cast<std::uint8_t>(ShortMessageSize(status))});
    }

    // Any thread (under the service lock). Into the ring like the other messages.
    void SendClock(const std::uint8_t* bytes, int size, std::int64_t) override {
        Message message{{bytes[0], size > 1 ? bytes[1] : std::uint8_t{0},
                         size > 2 ? bytes[2] : std::uint8_t{0}},
                        static_cast<std::uint8_t>(size)};
        Push(message);
    }

    // Any thread (under the service lock).
    void EndReceiverHolds(bool playAlongToo) override {
        ControlMessage messages[kMaxHoldOffMessages];
        const int n = HoldOffMessages(playAlongToo, messages);
        for (int i = 0; i < n; ++i)
            Push({{messages[i].status, messages[i].controller, messages[i].value}, 3});
    }

  private:
    // Any thread (under the service lock).
    void Push(const Message& message) {
        const std::uint64_t written = written_.load(std::memory_order_relaxed);
        if (written - read_.load(std::memory_order_acquire) >= kRingSize) return;  // full: dropped
        ring_[written % kRingSize] = message;
        written_.store(written + 1, std::memory_order_release);
    }

    // JACK's process thread. Everything waiting goes into this cycle; what the port buffer has no
    // room for stays in the ring for the next one.
    static int Process(jack_nframes_t frames, void* self) {
        auto& backend = *static_cast<JackPortBackend*>(self);
        JackInputProcess(backend.input_, frames);
        void* buffer = jack_port_get_buffer(backend.port_, frames);
        jack_midi_clear_buffer(buffer);
        std::uint64_t read = backend.read_.load(std::memory_order_relaxed);
        const std::uint64_t written = backend.written_.load(std::memory_order_acquire);
        for (; read != written; ++read) {
            const Message& m = backend.ring_[read % kRingSize];
            if (jack_midi_event_write(buffer, 0, m.bytes, m.size) != 0) break;
        }
        backend.read_.store(read, std::memory_order_release);
        backend.cycles_.fetch_add(1, std::memory_order_release);
        return 0;
    }

    // Window thread. Polls: the process thread must not be made to signal anyone. False when the
    // server did not take them in time.
    bool WaitUntilDelivered() {
        const auto until = std::chrono::steady_clock::now() + kDeliveryDeadline;
        const std::uint64_t target = written_.load(std::memory_order_relaxed);
        const auto waitFor = [until](auto done) {
            while (!done()) {
                if (std::chrono::steady_clock::now() > until) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return true;
        };
        if (!waitFor([&] { return read_.load(std::memory_order_acquire) >= target; })) return false;
        const std::uint64_t carried = cycles_.load(std::memory_order_acquire);
        return waitFor(
            [&] { return cycles_.load(std::memory_order_acquire) >= carried + kCyclesAfter; });
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    JackInput input_;
    bool active_ = false;
    std::array<Message, kRingSize> ring_{};
    std::atomic<std::uint64_t> written_{0};  // by the sender
    std::atomic<std::uint64_t> read_{0};     // by the process thread
    std::atomic<std::uint64_t> cycles_{0};   // process calls so far
};

}  // namespace

// Any thread but the tick's.
std::unique_ptr<MidiBackend> MakeJackPortBackend(const PlayAlongSink* input) {
    QuietSoundLibraries();
    auto backend = std::make_unique<JackPortBackend>();
    if (!backend->Open(input)) return nullptr;
    return backend;
}
