// The MIDI port on JACK for real: a JACK server of the test's own on the dummy driver, a JACK
// MIDI client listening to the port "Sorvanta", and the bytes that reach it.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "midi/jack_server.h"
#include "midi/midi_out.h"
#include "midi/port_out_api.h"

namespace {

using Bytes = std::vector<int>;

// A JACK client with one MIDI input; its process callback keeps every event it is handed.
class MidiListener {
  public:
    static constexpr int kCapacity = 4096;  // room for the knocks of a slow connection too

    // Empty when it listens to `source` (when given), otherwise why not.
    std::string Open(const char* source) {
        jack_status_t status{};
        client_ = jack_client_open("sorvanta-test-listener", JackNoStartServer, &status);
        if (client_ == nullptr) return "cannot open the listening JACK client";
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (port_ == nullptr) return "cannot register the MIDI input";
        jack_set_process_callback(client_, Process, this);
        if (jack_activate(client_) != 0) return "cannot activate the listening client";
        if (source == nullptr) return {};
        if (jack_port_by_name(client_, source) == nullptr) return std::string("no port ") + source;
        if (jack_connect(client_, source, jack_port_name(port_)) != 0) {
            return std::string("cannot connect ") + source;
        }
        return {};
    }

    ~MidiListener() {
        if (client_ != nullptr) jack_client_close(client_);
    }

    int count() const { return count_.load(std::memory_order_acquire); }

    // Forgets a client whose server went away without closing it: closing a second client of a
    // dead server in one process crashes the JACK library (1.9.21), and the port's own client
    // is the one this test is about.
    void Abandon() { client_ = nullptr; }

    // Waits until `n` messages after the first `skip` came in (or 5 s passed); returns them.
    std::vector<Bytes> WaitFor(int n, int skip) {
        for (int i = 0; i < 2000 && count() < skip + n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<Bytes> got;
        const int count = this->count();
        for (int i = skip; i < count; ++i) {
            got.emplace_back(messages_[i].begin(), messages_[i].begin() + sizes_[i]);
        }
        return got;
    }

  private:
    // JACK's process thread.
    static int Process(jack_nframes_t frames, void* self) {
        auto& listener = *static_cast<MidiListener*>(self);
        void* buffer = jack_port_get_buffer(listener.port_, frames);
        const jack_nframes_t events = jack_midi_get_event_count(buffer);
        for (jack_nframes_t e = 0; e < events; ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, e) != 0) continue;
            const int n = listener.count_.load(std::memory_order_relaxed);
            if (n >= kCapacity) break;
            const std::size_t size = std::min<std::size_t>(event.size, 4);
            for (std::size_t b = 0; b < size; ++b) listener.messages_[n][b] = event.buffer[b];
            listener.sizes_[n] = size;
            listener.count_.store(n + 1, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::array<std::array<int, 4>, kCapacity> messages_{};
    std::array<std::size_t, kCapacity> sizes_{};
    std::atomic<int> count_{0};
};

// No server of that name runs: no port, not a word on stderr, and no server started on the way.
TEST(PortOnJack, WithoutAServerThereIsNoPortAndNoServerIsStarted) {
    setenv("JACK_DEFAULT_SERVER", UniqueServerName("absent").c_str(), 1);
    testing::internal::CaptureStderr();
    const auto port = MakePortBackendOn(PortApi::kJack);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(said, "");
    EXPECT_FALSE(ServerAnswers());
}

// Through the MIDI output service to a JACK client, as an external synthesizer would hear it:
// every message whole (a program change has one data byte), in the order sent, a reset as the
// releases of what still sounds.
TEST(PortOnJack, MessagesArriveWholeAndInOrder) {
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer the JACK graph of this test sometimes stops for good right after the
    // listener connects: both clients' process threads wait for their next cycle while the server
    // still counts the port's client as running, a wake-up lost inside the uninstrumented client
    // library. The normal and AddressSanitizer runs keep the test; the MIDI output's own locking
    // is checked under ThreadSanitizer with the recording back end.
    GTEST_SKIP() << "not under ThreadSanitizer";
#endif
    JackServer server;
    const std::string failure = server.Start("port");
    ASSERT_EQ(failure, "") << "the JACK test needs jackd (package jackd2)";

    MidiOut out;
    {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakePortBackendOn(PortApi::kJack));
        ASSERT_NE(backends.front(), nullptr) << "no JACK port although the server runs";
        MidiOutOpen(out, std::move(backends));
    }
    MidiListener listener;
    ASSERT_EQ(listener.Open("Sorvanta:Sorvanta"), "");
    // A new connection takes effect at the start of some coming cycle: knock until the listener
    // hears, let the last knocks come in, and look only at what follows.
    for (int i = 0; i < 250 && listener.count() == 0; ++i) {
        SendProgramChange(out, 16, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(listener.count(), 0) << "nothing reached the listener";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int knocks = listener.count();

    std::vector<Bytes> expected = {
        {0xC0, 5},       {0xC1, 32},    {0x91, 48, 127}, {0x90, 60, 100},
        {0x90, 64, 100}, {0x90, 60, 0}, {0xC3, 127},
    };
    SendProgramChange(out, 1, 5);
    SendProgramChange(out, 2, 32);
    SendNoteOn(out, 2, 48, 127);
    SendNoteOn(out, 1, 60, 100);
    SendNoteOn(out, 1, 64, 100);
    SendNoteOn(out, 1, 60, 0);
    SendProgramChange(out, 4, 127);
    // A tick's worth of notes in one go, from a second thread, as the timer sends them.
    std::thread tick([&out] {
        for (int note = 70; note < 80; ++note) SendNoteOn(out, 1, note, 90);
    });
    tick.join();
    for (int note = 70; note < 80; ++note) expected.push_back({0x90, note, 90});
    MidiOutReset(out);  // releases what still sounds: bass 48, note 64, the ten notes
    expected.push_back({0x90, 64, 0});
    for (int note = 70; note < 80; ++note) expected.push_back({0x90, note, 0});
    expected.push_back({0x91, 48, 0});
    // Then what a receiver may still hold: All Notes Off and sustain off on channels 1, 2, 4 and
    // 10; channel 3, the play-along keys, only at Stop and close.
    const auto holdsOff = [&expected](std::initializer_list<int> channels) {
        for (const int channel : channels) {
            expected.push_back({0xB0 + channel - 1, 123, 0});
            expected.push_back({0xB0 + channel - 1, 64, 0});
        }
    };
    holdsOff({1, 2, 4, 10});
    MidiOutResetAll(out);
    holdsOff({1, 2, 3, 4, 10});

    EXPECT_EQ(listener.WaitFor(static_cast<int>(expected.size()), knocks), expected)
        << "jackd said: " << server.Log();
    MidiOutClose(out);
}

// Closing the port right after a burst of notes: every release reaches the listener, because the
// port stays until the server has carried them.
TEST(PortOnJack, TheLastReleasesArriveBeforeThePortCloses) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer (see above)";
#endif
    JackServer server;
    const std::string failure = server.Start("port");
    ASSERT_EQ(failure, "") << "the JACK test needs jackd (package jackd2)";
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        MidiOut out;
        {
            std::vector<std::unique_ptr<MidiBackend>> backends;
            backends.push_back(MakePortBackendOn(PortApi::kJack));
            ASSERT_NE(backends.front(), nullptr);
            MidiOutOpen(out, std::move(backends));
        }
        MidiListener listener;
        ASSERT_EQ(listener.Open("Sorvanta:Sorvanta"), "");
        for (int i = 0; i < 250 && listener.count() == 0; ++i) {
            SendProgramChange(out, 16, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GT(listener.count(), 0) << "nothing reached the listener";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int knocks = listener.count();
        for (int note = 30; note < 90; ++note) SendNoteOn(out, 1 + note % 2, note, 100);
        // Releases the 60 notes, ends the holds on 5 channels, closes; the port ends the holds
        // once more in a cycle of their own.
        MidiOutClose(out);
        const std::vector<Bytes> got = listener.WaitFor(60 + 60 + 20, knocks);
        int releases = 0;
        for (const Bytes& m : got) releases += (m[0] & 0xF0) == 0x90 && m[2] == 0;
        EXPECT_EQ(releases, 60) << "of " << got.size() << " messages";
        EXPECT_EQ(got.size(), 140u);
    }
}

// Opens `out` over the JACK port alone; false when there is no port.
bool OpenOnJack(MidiOut& out) {
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(MakePortBackendOn(PortApi::kJack));
    if (backends.front() == nullptr) return false;
    MidiOutOpen(out, std::move(backends));
    return true;
}

// Knocks on channel 16 until `listener` hears one (or 5 s passed); true when it did.
bool KnockUntilHeard(MidiOut& out, MidiListener& listener) {
    const int before = listener.count();
    for (int i = 0; i < 250 && listener.count() == before; ++i) {
        SendProgramChange(out, 16, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return listener.count() > before;
}

// The server goes away while the port is connected to a listener, and comes back: the port
// opens its client again by itself and connects to the listener again once the listener is
// back, without a burst of what was sent meanwhile.
TEST(PortOnJack, AfterTheServerRestartsThePortComesBackWithItsConnections) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer (see above)";
#endif
    JackServer server;
    ASSERT_EQ(server.Start("port"), "") << "the JACK test needs jackd (package jackd2)";
    MidiOut out;
    ASSERT_TRUE(OpenOnJack(out)) << "no JACK port although the server runs";
    testing::internal::CaptureStderr();
    {
        MidiListener listener;
        ASSERT_EQ(listener.Open("Sorvanta:Sorvanta"), "");
        ASSERT_TRUE(KnockUntilHeard(out, listener)) << "nothing reached the listener";
        // The port's watch thread reads its connections every 50 ms; a link made just before the
        // server dies is not known to it (on a busy machine that thread can be held up for a
        // couple of hundred milliseconds), so give it time.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        server.End();
        listener.Abandon();
    }
    for (int note = 30; note < 90; ++note) SendNoteOn(out, 1, note, 100);  // nobody to hear them
    ASSERT_EQ(server.Start("port"), "");

    MidiListener listener;
    ASSERT_EQ(listener.Open(nullptr), "");
    const bool heard = KnockUntilHeard(out, listener);
    const std::vector<Bytes> got = listener.WaitFor(0, 0);
    for (const Bytes& m : got) EXPECT_EQ(m[0], 0xCF) << "a message sent meanwhile came late";
    MidiOutClose(out);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(heard) << "the port did not come back connected; it said: " << said;
    EXPECT_NE(said.find("the JACK server went away"), std::string::npos) << said;
}

// With the server gone, closing the port neither waits for it nor complains that it did not
// take the last messages.
TEST(PortOnJack, ClosingWithTheServerGoneIsQuick) {
    JackServer server;
    ASSERT_EQ(server.Start("port"), "") << "the JACK test needs jackd (package jackd2)";
    MidiOut out;
    ASSERT_TRUE(OpenOnJack(out)) << "no JACK port although the server runs";
    for (int note = 30; note < 90; ++note) SendNoteOn(out, 1, note, 100);
    server.End();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    testing::internal::CaptureStderr();
    const auto closing = std::chrono::steady_clock::now();
    MidiOutResetAll(out);
    MidiOutClose(out);
    const auto took = std::chrono::steady_clock::now() - closing;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LT(took, std::chrono::milliseconds(300));
    EXPECT_EQ(said.find("did not take"), std::string::npos) << said;
}

}  // namespace
