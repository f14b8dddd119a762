#include "midi/jack_port_out.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "midi/jack_frames.h"
#include "midi/jack_port_in.h"
#include "midi/jack_transport.h"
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
// How often the watch thread looks at the client, and how long it waits between two attempts to
// reach a server that went away.
constexpr auto kWatchEvery = std::chrono::milliseconds(50);
constexpr auto kRetryEvery = std::chrono::seconds(1);
// How long after coming back the port waits for the other ends of its old connections.
constexpr auto kRestoreFor = std::chrono::seconds(30);
// Connections that ended this shortly before the server went away are made again too: a server
// that stops may drop its clients, and with them their connections, before it tells ours.
constexpr auto kEndedBeforeLoss = std::chrono::seconds(1);

// A connection of one of our ports: our port's short name, and the full name of the other end.
using Connection = std::pair<std::string, std::string>;

struct Message {
    std::uint8_t bytes[3];
    std::uint8_t size;
    std::int64_t dueNs;  // CLOCK_MONOTONIC; 0: at once
};

class JackPortBackend;

// One client of ours on one run of a server, and what that client's own threads (its process
// and notification threads) read of it. A link whose server went away is left to those threads,
// which may still be finishing, and never freed (see ForgetDeadClient).
struct JackLink {
    JackPortBackend* backend = nullptr;
    jack_client_t* client = nullptr;
    std::atomic<jack_port_t*> port{nullptr};
    std::atomic<jack_port_t*> inputPort{nullptr};
    std::atomic<bool> current{true};  // false once let go: its threads then do nothing
    JackFrameLoop frames;  // the process thread's: JACK's frames against CLOCK_MONOTONIC
};

// Links let go (see ForgetDeadClient): nothing may free them, so they are kept where the process
// can still reach them (a leak checker then counts them as held, which they are).
// Never destroyed: the list stays reachable to the end.
std::mutex g_forgottenMutex;
auto* const g_forgotten = new std::vector<JackLink*>;

class JackPortBackend final : public MidiBackend {
  public:
    // Any thread but the tick's. False when no server answers or the port cannot be made. An
    // input port that cannot be made is left out. Then watches the server: once it goes away,
    // a thread of the back end's own opens the client again, and restores its connections.
    bool Open(const PlayAlongSink* input, const PortOptions& options) {
        options_ = options;
        input_.SetSink(input);
        if (!Connect()) return false;
        try {
            watch_ = std::thread([this] { Watch(); });
        } catch (const std::system_error&) {
            // No thread: the port works, but does not come back after a restart of the server.
        }
        return true;
    }

    // Window thread, without the service lock.
    void CloseInput() override {
        StopWatching();
        input_.Close();
    }

    // Window thread (or the opening thread when it came too late). Waits, within its deadline,
    // until the server has carried everything sent; then sends All Notes Off and sustain off once
    // more, in a cycle of their own, so that a receiver that missed the cycle of the last releases
    // (a late reader: the server does not wait for it) still ends its notes; then leaves the
    // server. With the server gone there is nobody to wait for, and the client is let go (see
    // ForgetDeadClient).
    ~JackPortBackend() override {
        StopWatching();
        input_.Close();
        if (client_ == nullptr) return;
        if (gone_.load(std::memory_order_acquire)) {
            ForgetDeadClient();
            return;
        }
        if (active_) {
            bool delivered = WaitUntilDelivered();
            EndReceiverHolds(true);
            delivered = WaitUntilDelivered() && delivered;
            if (gone_.load(std::memory_order_acquire)) {
                ForgetDeadClient();
                return;
            }
            if (!delivered)
                std::fputs("Sorvanta: the JACK server did not take the last MIDI messages.\n",
                           stderr);
            jack_deactivate(client_);
        }
        Disconnect();
    }

    // Any thread (under the service lock, so one producer). Never waits: into the ring. A
    // message with a due time goes at its frame, one without (or a keyboard's) at once.
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        Push({{status, data1, data2}, static_cast<std::uint8_t>(ShortMessageSize(status)), 0});
    }
    void SendAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                std::int64_t dueNs) override {
        Push({{status, data1, data2}, static_cast<std::uint8_t>(ShortMessageSize(status)), dueNs});
    }
    void SendAtOnce(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                    std::int64_t) override {
        Send(status, data1, data2);
    }

    // Any thread (under the service lock). Into the ring like the other messages, at its frame.
    void SendClock(const std::uint8_t* bytes, int size, std::int64_t dueNs) override {
        Message message{{bytes[0], size > 1 ? bytes[1] : std::uint8_t{0},
                         size > 2 ? bytes[2] : std::uint8_t{0}},
                        static_cast<std::uint8_t>(size), dueNs};
        Push(message);
    }

    // Any thread (under the service lock).
    void EndReceiverHolds(bool playAlongToo) override {
        ControlMessage messages[kMaxHoldOffMessages];
        const int n = HoldOffMessages(playAlongToo, messages);
        for (int i = 0; i < n; ++i)
            Push({{messages[i].status, messages[i].controller, messages[i].value}, 3, 0});
    }

  private:
    // The opening thread, then the watch thread. Opens the client with its ports and activates
    // it; false (with nothing left open) when no server answers or the port cannot be made.
    bool Connect() {
        link_ = new (std::nothrow) JackLink;
        if (link_ == nullptr) return false;
        link_->backend = this;
        // Each client's frames count afresh: its clock's restarts are its own.
        link_->frames.epoch = ++connects_ << 12;
        jack_status_t status{};
        client_ = jack_client_open(kPortName, JackNoStartServer, &status);
        if (client_ == nullptr) {
            Disconnect();
            return false;
        }
        link_->client = client_;
        port_ = jack_port_register(client_, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        link_->port.store(port_, std::memory_order_release);
        if (port_ == nullptr || jack_set_process_callback(client_, Process, link_) != 0) {
            Disconnect();
            return false;
        }
        link_->inputPort.store(input_.Attach(client_), std::memory_order_release);
        jack_set_port_connect_callback(client_, PortConnected, link_);
        jack_set_latency_callback(client_, Latency, link_);
        jack_on_info_shutdown(client_, ServerGone, link_);
        // What was sent while there was no client is not played late.
        read_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
        gone_.store(false, std::memory_order_release);
        active_ = jack_activate(client_) == 0;
        if (!active_) Disconnect();
        return active_;
    }

    // The opening or the watch thread. Leaves a server that runs.
    void Disconnect() {
        if (options_.transport != nullptr) ForgetLead(*options_.transport);
        if (client_ != nullptr) jack_client_close(client_);  // its threads have ended after this
        delete link_;
        link_ = nullptr;
        client_ = nullptr;
        port_ = nullptr;
        active_ = false;
    }

    // The watch thread, or the window thread at the end. A client whose server went away is
    // never closed: the JACK library frees every such client itself at the next opening of a
    // client in the process (FluidSynth's, a probe's, ours), so closing it after that would
    // free it twice, and a crash of the program follows.
    void ForgetDeadClient() {
        if (options_.transport != nullptr) ForgetLead(*options_.transport);
        if (options_.jackClock != nullptr) UnpublishSampleClock(*options_.jackClock);
        if (link_ != nullptr) {
            link_->current.store(false, std::memory_order_release);
            std::lock_guard lock(g_forgottenMutex);
            try {
                g_forgotten->push_back(link_);
            } catch (const std::bad_alloc&) {
                // Out of memory: it stays unreachable, which costs nothing but a leak checker's word.
            }
        }
        link_ = nullptr;  // left to the client's threads
        client_ = nullptr;
        port_ = nullptr;
        active_ = false;
    }

    // JACK's notification thread, at each connection or disconnection of a port.
    static void PortConnected(jack_port_id_t a, jack_port_id_t b, int connect, void* data) {
        auto& link = *static_cast<JackLink*>(data);
        if (!link.current.load(std::memory_order_acquire)) return;
        JackInputPortConnected(link.backend->input_, link.client,
                               link.inputPort.load(std::memory_order_acquire), a, b, connect);
    }

    // JACK's notification thread, at a change of the graph or the period. The output port's
    // events come one latency after their due time (midi/jack_frames.h): its capture latency, so
    // that a program recording it puts them back where they were due.
    static void Latency(jack_latency_callback_mode_t mode, void* data) {
        auto& link = *static_cast<JackLink*>(data);
        if (mode != JackCaptureLatency || !link.current.load(std::memory_order_acquire)) return;
        jack_port_t* port = link.port.load(std::memory_order_acquire);
        if (port == nullptr) return;
        JackCycle cycle;
        cycle.frames = jack_get_buffer_size(link.client);
        cycle.sampleRate = jack_get_sample_rate(link.client);
        jack_latency_range_t range;
        range.min = range.max = JackLatencyFrames(cycle);
        jack_port_set_latency_range(port, JackCaptureLatency, &range);
    }

    // JACK's notification thread: the server went away or threw the client out.
    static void ServerGone(jack_status_t, const char*, void* data) {
        auto& link = *static_cast<JackLink*>(data);
        if (!link.current.load(std::memory_order_acquire)) return;
        link.backend->gone_.store(true, std::memory_order_release);
        JackInputServerGone(link.backend->input_);
    }

    // The watch thread. Our ports' connections as the server has them now.
    std::vector<Connection> ReadConnections() {
        std::vector<Connection> connections;
        for (jack_port_t* port : {port_, link_->inputPort.load(std::memory_order_relaxed)}) {
            if (port == nullptr) continue;
            const char** others = jack_port_get_connections(port);
            if (others == nullptr) continue;
            for (const char** other = others; *other != nullptr; ++other)
                connections.emplace_back(jack_port_short_name(port), *other);
            jack_free(others);
        }
        return connections;
    }

    // The watch thread. Connects our ports again as they were, by name, as far as the other ends
    // are there and take it (a client that has made its port but is not active yet refuses);
    // what is left stays in `pending` for the next look.
    void RestoreConnections(std::vector<Connection>& pending) {
        const std::string client = jack_get_client_name(client_);
        std::vector<Connection> left;
        for (const Connection& c : pending) {
            if (jack_port_by_name(client_, c.second.c_str()) == nullptr) {
                left.push_back(c);
                continue;
            }
            const std::string ours = client + ":" + c.first;
            const bool output = c.first == kPortName;
            const int made = jack_connect(client_, output ? ours.c_str() : c.second.c_str(),
                                          output ? c.second.c_str() : ours.c_str());
            if (made != 0 && made != EEXIST) left.push_back(c);
        }
        pending = std::move(left);
    }

    // The watch thread: keeps the connections known while the server runs, and once it has gone
    // tries to open the client again, at once and then every second, until closing; then makes
    // the connections it had again as their other ends appear (for a while: a program that
    // comes back much later is the user's to connect). The connections are read at every look:
    // the port-connect notification comes before the client's view of the graph shows the new
    // connection (the server switches it in at its next cycle), so a read made for it can miss it.
    void Watch() {
        std::vector<Connection> known;
        std::vector<Connection> pending;
        std::vector<std::pair<Connection, std::chrono::steady_clock::time_point>> ended;
        bool lost = false;
        auto nextTry = std::chrono::steady_clock::now();
        auto restoreUntil = nextTry;
        std::unique_lock lock(watchMutex_);
        while (!stopping_) {
            watchChanged_.wait_for(lock, kWatchEvery);
            if (stopping_) break;
            const auto now = std::chrono::steady_clock::now();
            if (!lost && gone_.load(std::memory_order_acquire)) {
                lost = true;
                std::fputs("Sorvanta: the JACK server went away; the MIDI port is opened again "
                           "as soon as it is back.\n",
                           stderr);
                ForgetDeadClient();
                for (const auto& [connection, at] : ended) {
                    if (now - at < kEndedBeforeLoss) known.push_back(connection);
                }
                ended.clear();
                nextTry = now;
            }
            if (lost) {
                if (now < nextTry) continue;
                if (!Connect()) {
                    nextTry = now + kRetryEvery;
                    continue;
                }
                lost = false;
                pending = known;
                restoreUntil = now + kRestoreFor;
            }
            if (!pending.empty()) {
                RestoreConnections(pending);
                if (now > restoreUntil) pending.clear();
            }
            if (options_.transport != nullptr) KeepLead(*options_.transport, client_);
            std::vector<Connection> current = ReadConnections();
            if (gone_.load(std::memory_order_acquire)) continue;  // read from a dead server
            current.insert(current.end(), pending.begin(), pending.end());
            for (const Connection& c : known) {
                if (std::find(current.begin(), current.end(), c) == current.end())
                    ended.emplace_back(c, now);
            }
            std::erase_if(ended, [&](const auto& e) {
                return now - e.second >= kEndedBeforeLoss ||
                       std::find(current.begin(), current.end(), e.first) != current.end();
            });
            known = std::move(current);
        }
    }

    // Window thread. Ends the watch thread, so the client is ours alone again.
    void StopWatching() {
        {
            std::lock_guard lock(watchMutex_);
            stopping_ = true;
            watchChanged_.notify_all();
        }
        if (watch_.joinable()) watch_.join();
    }

    // Any thread (under the service lock).
    void Push(const Message& message) {
        const std::uint64_t written = written_.load(std::memory_order_relaxed);
        if (written - read_.load(std::memory_order_acquire) >= kRingSize) return;  // full: dropped
        ring_[written % kRingSize] = message;
        written_.store(written + 1, std::memory_order_release);
    }

    // JACK's process thread. JACK's frame clock and transport are published; every message due
    // by the end of this cycle goes in at its frame (one whose frame passed, or that has no due
    // time, at once; never before the one ahead of it); the first one due later, and what the
    // port buffer has no room for, wait in the ring for their cycle.
    static int Process(jack_nframes_t frames, void* data) {
        auto& link = *static_cast<JackLink*>(data);
        if (!link.current.load(std::memory_order_acquire)) return 0;
        auto& backend = *link.backend;
        JackInputProcess(backend.input_, link.client,
                         link.inputPort.load(std::memory_order_acquire), frames);
        JackCycle cycle;
        ReadJackCycle(link.client, frames, link.frames, cycle);
        const bool timed = cycle.endNs > cycle.startNs;
        if (timed && backend.options_.jackClock != nullptr)
            PublishJackClock(*backend.options_.jackClock, cycle);
        if (backend.options_.transport != nullptr)
            PublishJackTransport(*backend.options_.transport, link.client);
        void* buffer = jack_port_get_buffer(link.port.load(std::memory_order_acquire), frames);
        jack_midi_clear_buffer(buffer);
        std::uint64_t read = backend.read_.load(std::memory_order_relaxed);
        const std::uint64_t written = backend.written_.load(std::memory_order_acquire);
        std::int64_t at = 0;
        for (; read != written; ++read) {
            const Message& m = backend.ring_[read % kRingSize];
            if (timed && m.dueNs != 0) {
                const std::int64_t offset = CycleOffset(cycle, m.dueNs);
                if (offset >= static_cast<std::int64_t>(frames)) break;
                at = std::max(at, offset);
            }
            if (jack_midi_event_write(buffer, static_cast<jack_nframes_t>(at), m.bytes, m.size) != 0)
                break;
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
        const auto waitFor = [this, until](auto done) {
            while (!done()) {
                if (gone_.load(std::memory_order_acquire)) return false;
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

    // The opening thread's, then the watch thread's, then the window thread's at the end.
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    JackLink* link_ = nullptr;  // what the client's own threads read
    JackInput input_;
    PortOptions options_;      // fixed from Open
    std::uint32_t connects_ = 0;  // clients opened so far
    bool active_ = false;
    std::array<Message, kRingSize> ring_{};
    std::atomic<std::uint64_t> written_{0};  // by the sender
    std::atomic<std::uint64_t> read_{0};     // by the process thread
    std::atomic<std::uint64_t> cycles_{0};   // process calls so far
    std::atomic<bool> gone_{false};          // the server went away (JACK's notification thread)
    std::thread watch_;
    std::mutex watchMutex_;
    std::condition_variable watchChanged_;
    bool stopping_ = false;  // under watchMutex_
};

}  // namespace

// Any thread but the tick's.
std::unique_ptr<MidiBackend> MakeJackPortBackend(const PlayAlongSink* input,
                                                 const PortOptions& options) {
    QuietSoundLibraries();
    auto backend = std::make_unique<JackPortBackend>();
    if (!backend->Open(input, options)) return nullptr;
    return backend;
}
