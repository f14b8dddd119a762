// The keyboard on JACK for real: a test client plays into "Sorvanta in" and listens to
// "Sorvanta"; what it plays must come out on channel 3, on the port and on every back end, in
// order, and be kept for the take; a held key must outlast an edit's reset and end at Stop.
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
#include "midi/play_along_in.h"
#include "midi/port_out_api.h"
#include "midi/recording_out.h"
#include "playback/takes.h"

namespace {

using Bytes = std::vector<int>;

// A JACK client with a MIDI output into the input port and a MIDI input from the output port.
class Keyboard {
  public:
    static constexpr int kCapacity = 4096;

    std::string Open() {
        jack_status_t status{};
        client_ = jack_client_open("sorvanta-test-keys", JackNoStartServer, &status);
        if (client_ == nullptr) return "cannot open the keyboard's JACK client";
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (out_ == nullptr || in_ == nullptr) return "cannot register the keyboard's ports";
        jack_set_process_callback(client_, Process, this);
        jack_set_xrun_callback(client_, Xrun, this);
        if (jack_activate(client_) != 0) return "cannot activate the keyboard";
        if (jack_connect(client_, jack_port_name(out_), "Sorvanta:Sorvanta in") != 0)
            return "cannot connect to Sorvanta:Sorvanta in";
        if (jack_connect(client_, "Sorvanta:Sorvanta", jack_port_name(in_)) != 0)
            return "cannot connect from Sorvanta:Sorvanta";
        return {};
    }
    ~Keyboard() {
        if (client_ != nullptr) jack_client_close(client_);
    }

    // Any thread but the process thread: queued for the next cycle, one JACK event each.
    void Play(const Bytes& bytes) {
        const int n = queued_.load(std::memory_order_relaxed);
        pending_[n] = bytes;
        queued_.store(n + 1, std::memory_order_release);
    }
    int heard() const { return heard_.load(std::memory_order_acquire); }
    // The cycles the server reported late: in one, a client may read a late writer's last buffer
    // a second time.
    int xruns() const { return xruns_.load(std::memory_order_acquire); }
    // What came back on channel 3, from message `skip` on, once `n` such messages came (or 5 s).
    std::vector<Bytes> ChannelThree(int n, int skip) {
        std::vector<Bytes> got;
        for (int wait = 0; wait < 500; ++wait) {
            got.clear();
            for (int i = skip; i < heard(); ++i) {
                if ((heard_messages_[i][0] & 0x0F) == 2) got.push_back(heard_messages_[i]);
            }
            if (static_cast<int>(got.size()) >= n) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return got;
    }

  private:
    static int Xrun(void* self) {
        static_cast<Keyboard*>(self)->xruns_.fetch_add(1, std::memory_order_acq_rel);
        return 0;
    }
    static int Process(jack_nframes_t frames, void* self) {
        auto& keys = *static_cast<Keyboard*>(self);
        void* out = jack_port_get_buffer(keys.out_, frames);
        jack_midi_clear_buffer(out);
        const int queued = keys.queued_.load(std::memory_order_acquire);
        for (int& i = keys.sent_; i < queued; ++i) {
            std::array<std::uint8_t, 8> bytes{};
            const Bytes& message = keys.pending_[i];
            const std::size_t size = std::min(message.size(), bytes.size());
            std::transform(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(size),
                           bytes.begin(), [](int b) { return static_cast<std::uint8_t>(b); });
            if (jack_midi_event_write(out, 0, bytes.data(), size) != 0) break;
        }
        void* in = jack_port_get_buffer(keys.in_, frames);
        for (jack_nframes_t e = 0; e < jack_midi_get_event_count(in); ++e) {
            jack_midi_event_t event;
            const int n = keys.heard_.load(std::memory_order_relaxed);
            if (jack_midi_event_get(&event, in, e) != 0 || n >= kCapacity) continue;
            keys.heard_messages_[n].assign(event.buffer, event.buffer + event.size);
            keys.heard_.store(n + 1, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    std::array<Bytes, kCapacity> pending_{};
    std::atomic<int> queued_{0};
    int sent_ = 0;  // the process thread's
    std::array<Bytes, kCapacity> heard_messages_{};
    std::atomic<int> heard_{0};
    std::atomic<int> xruns_{0};
};

void RecordIntoTakes(void* takes, std::int64_t arrivalNs, const InputMessage& played,
                     const InputMessage& /*struck*/) {
    RecordTakeInput(*static_cast<Takes*>(takes), arrivalNs, played);
}

// Channel-3 messages the recording back end saw from message `skip` on.
std::vector<Bytes> RecordedChannelThree(Recording& recording, std::size_t skip) {
    std::lock_guard lock(recording.mutex);
    std::vector<Bytes> got;
    for (std::size_t i = skip; i < recording.messages.size(); ++i) {
        const RecordedMessage& m = recording.messages[i];
        if (m.status != 0 && (m.status & 0x0F) == 2) {
            if ((m.status & 0xF0) == 0xC0 || (m.status & 0xF0) == 0xD0)
                got.push_back({m.status, m.data1});
            else
                got.push_back({m.status, m.data1, m.data2});
        }
    }
    return got;
}

std::size_t RecordedCount(Recording& recording) {
    std::lock_guard lock(recording.mutex);
    return recording.messages.size();
}

TEST(PlayAlongOnJack, KeysPlayOnChannelThreeInOrderAndHeldKeysEndAtStopOnly) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer (see the port's own JACK test)";
#endif
    JackServer server;
    ASSERT_EQ(server.Start("keys"), "") << "the JACK test needs jackd (package jackd2)";

    MidiOut out;
    Recording recording;
    auto takes = std::make_unique<Takes>();
    const PlayAlongSink sink{&out, RecordIntoTakes, takes.get()};
    {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakeRecordingBackend(recording));
        backends.push_back(MakePortBackendOn(PortApi::kJack, &sink));
        ASSERT_NE(backends.back(), nullptr) << "no JACK port although the server runs";
        MidiOutOpen(out, std::move(backends));
    }
    Keyboard keys;
    ASSERT_EQ(keys.Open(), "");
    BeginTake(*takes, MonotonicNowNs());
    // New connections take effect at some coming cycle: knock until the keys come back.
    for (int i = 0; i < 250 && keys.heard() == 0; ++i) {
        keys.Play({0x90, 1, 1});
        keys.Play({0x90, 1, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(keys.heard(), 0) << "nothing came back; jackd said: " << server.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int knocks = keys.heard();
    const std::size_t recordedKnocks = RecordedCount(recording);

    // Running status, clock and SysEx between the notes, a note-off, a release by velocity 0, a
    // release of a key never struck, channels other than 3: all comes out as channel 3 in order.
    const std::vector<Bytes> played = {
        {0x90, 60, 100},       {64, 100},       {0xF8},     {0xB0, 64, 127},
        {0xF0, 1, 2, 3, 0xF7}, {0xE5, 0, 0x50}, {0xD1, 33}, {0x80, 60, 10},
        {0x90, 64, 0},         {0x81, 70, 0},   {0xC7, 12}, {0x95, 67, 90},
    };
    const std::vector<Bytes> expected = {
        {0x92, 60, 100}, {0x92, 64, 100}, {0xB2, 64, 127}, {0xE2, 0, 0x50}, {0xD2, 33},
        {0x92, 60, 0},   {0x92, 64, 0},   {0x92, 70, 0},   {0xC2, 12},      {0x92, 67, 90},
    };
    for (const Bytes& message : played) keys.Play(message);
    EXPECT_EQ(keys.ChannelThree(static_cast<int>(expected.size()), knocks), expected)
        << "xruns " << keys.xruns() << "; jackd said: " << server.Log();
    EXPECT_EQ(RecordedChannelThree(recording, recordedKnocks), expected);

    // An edit's reset leaves the held key and the pedal alone; Stop releases both.
    const std::size_t beforeReset = RecordedCount(recording);
    MidiOutReset(out);
    EXPECT_EQ(RecordedChannelThree(recording, beforeReset), std::vector<Bytes>{});
    MidiOutResetAll(out);
    EXPECT_EQ(RecordedChannelThree(recording, beforeReset),
              (std::vector<Bytes>{{0x92, 67, 0}, {0xB2, 64, 0}}));
    const std::vector<Bytes> atStop =
        keys.ChannelThree(static_cast<int>(expected.size()) + 4, knocks);
    ASSERT_EQ(atStop.size(), expected.size() + 4);
    EXPECT_EQ(std::vector<Bytes>(atStop.end() - 4, atStop.end()),
              (std::vector<Bytes>{{0x92, 67, 0}, {0xB2, 64, 0}, {0xB2, 123, 0}, {0xB2, 64, 0}}));

    // The take holds what was played, at times within it and in order.
    EndTake(*takes, MonotonicNowNs());
    ASSERT_EQ(takes->kept.size(), 1u);
    const Take& take = takes->kept.back();
    std::vector<Bytes> kept;
    std::int64_t last = 0;
    for (const TakeEvent& e : take.events) {
        if (e.source != TakeSource::Input) continue;
        EXPECT_GE(e.timeNs, last);
        EXPECT_GE(e.timeNs, take.beginNs - kInputLeadNs);
        EXPECT_LE(e.timeNs, take.endNs);
        last = e.timeNs;
        if (e.data1 == 1) continue;  // the knocks
        if ((e.status & 0xF0) == 0xC0 || (e.status & 0xF0) == 0xD0)
            kept.push_back({e.status, e.data1});
        else
            kept.push_back({e.status, e.data1, e.data2});
    }
    EXPECT_EQ(kept, expected);
    MidiOutClose(out);
}

}  // namespace
