// A flood of 10 000 messages a second from the keyboard on JACK while the loop plays: the keys
// all come out on channel 3 and are kept in the take; when the input thread is held up until its
// ring overflows, what it drops is counted and nothing it dropped leaves a key sounding; once the
// player lets go, and again at Stop, every key struck has had its release: in what the output
// sent (a recording back end beside the port) and in what a JACK client heard on the port.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "midi/flood_keys.h"
#include "midi/jack_server.h"
#include "midi/port_out_api.h"
#include "midi/recording_out.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/play_along.h"
#include "playback/takes.h"
#include "playback/theme_fixtures.h"
#include "playback/thread_timer.h"

namespace {

// A JACK client that floods "Sorvanta in" and listens to "Sorvanta", keeping per channel and key
// the strikes, the releases and whether the last of them was a strike.
class FloodClient {
  public:
    std::string Open() {
        jack_status_t status{};
        client_ = jack_client_open("sorvanta-test-flood", JackNoStartServer, &status);
        if (client_ == nullptr) return "cannot open the flood's JACK client";
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (out_ == nullptr || in_ == nullptr) return "cannot register the flood's ports";
        jack_set_process_callback(client_, Process, this);
        jack_set_xrun_callback(client_, Xrun, this);
        if (jack_activate(client_) != 0) return "cannot activate the flood client";
        if (jack_connect(client_, jack_port_name(out_), "Sorvanta:Sorvanta in") != 0)
            return "cannot connect to Sorvanta:Sorvanta in";
        if (jack_connect(client_, "Sorvanta:Sorvanta", jack_port_name(in_)) != 0)
            return "cannot connect from Sorvanta:Sorvanta";
        return {};
    }
    ~FloodClient() {
        if (client_ != nullptr) jack_client_close(client_);
    }

    // Test thread. Each takes effect in a coming cycle.
    void Flood(bool on) { flooding_.store(on, std::memory_order_release); }
    // The let-go goes out in a few cycles in a row: a late cycle of the server may lose one.
    void LetGo() { letGo_.store(kLetGoCycles, std::memory_order_release); }
    bool LetGoDone() const { return letGo_.load(std::memory_order_acquire) == 0; }

    long sent() const { return sent_.load(std::memory_order_acquire); }  // JACK events
    long messages() const { return messages_.load(std::memory_order_acquire); }
    long heard() const { return heard_.load(std::memory_order_acquire); }
    int xruns() const { return xruns_.load(std::memory_order_acquire); }
    int sounding(int channel, int key) const {
        return sounding_[channel][key].load(std::memory_order_acquire);
    }
    long strikes(int channel) const { return Sum(strikes_[channel]); }
    long releases(int channel) const { return Sum(releases_[channel]); }
    int sustain() const { return sustain_.load(std::memory_order_acquire); }

    // Test thread. "channel:key (strikes/releases)" of every key whose last message was a strike,
    // on `channel` (0-15), or on all when -1; empty when nothing sounds.
    std::string Sounding(int channel) const {
        std::string text;
        for (int c = 0; c < 16; ++c) {
            if (channel >= 0 && c != channel) continue;
            for (int key = 0; key < 128; ++key) {
                if (sounding(c, key) == 0) continue;
                text += std::to_string(c + 1) + ":" + std::to_string(key) + " (" +
                        std::to_string(strikes_[c][key].load()) + "/" +
                        std::to_string(releases_[c][key].load()) + ") ";
            }
        }
        return text;
    }

    // Test thread. Waits until nothing came back on channel 3 for 200 ms (at most 5 s).
    void WaitQuiet() const {
        long last = -1;
        for (int i = 0; i < 25 && heardThree_.load() != last; ++i) {
            last = heardThree_.load(std::memory_order_acquire);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

  private:
    static long Sum(const std::array<std::atomic<int>, 128>& counts) {
        long sum = 0;
        for (const auto& c : counts) sum += c.load(std::memory_order_acquire);
        return sum;
    }
    static int Xrun(void* self) {
        static_cast<FloodClient*>(self)->xruns_.fetch_add(1, std::memory_order_acq_rel);
        return 0;
    }
    // JACK's process thread.
    static int Process(jack_nframes_t frames, void* self) {
        auto& flood = *static_cast<FloodClient*>(self);
        flood.Send(frames);
        flood.Listen(frames);
        return 0;
    }
    void Send(jack_nframes_t frames) {
        void* out = jack_port_get_buffer(out_, frames);
        jack_midi_clear_buffer(out);
        long sent = sent_.load(std::memory_order_relaxed);
        if (const int cycles = letGo_.load(std::memory_order_acquire); cycles > 0) {
            if (cycles == kLetGoCycles) letGoCount_ = keys_.LetGo(letGoBytes_);
            for (int i = 0; i < letGoCount_; ++i) jack_midi_event_write(out, 0, letGoBytes_[i], 3);
            sent += letGoCount_;
            letGo_.store(cycles - 1, std::memory_order_release);
        } else if (flooding_.load(std::memory_order_acquire)) {
            sent += WriteFloodCycle(out, frames, jack_get_sample_rate(client_), pace_, keys_);
        }
        sent_.store(sent, std::memory_order_release);
        messages_.store(keys_.messages, std::memory_order_release);
    }
    void Listen(jack_nframes_t frames) {
        void* in = jack_port_get_buffer(in_, frames);
        const jack_nframes_t count = jack_midi_get_event_count(in);
        for (jack_nframes_t e = 0; e < count; ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, e) != 0 || event.size != 3) continue;
            const int kind = event.buffer[0] & 0xF0;
            const int channel = event.buffer[0] & 0x0F;
            const int key = event.buffer[1] & 0x7F;
            if (channel == 2) heardThree_.fetch_add(1, std::memory_order_release);
            if (kind == 0x90 && event.buffer[2] > 0) {
                strikes_[channel][key].fetch_add(1, std::memory_order_relaxed);
                sounding_[channel][key].store(1, std::memory_order_relaxed);
            } else if (kind == 0x90 || kind == 0x80) {
                releases_[channel][key].fetch_add(1, std::memory_order_relaxed);
                sounding_[channel][key].store(0, std::memory_order_relaxed);
            } else if (kind == 0xB0 && channel == 2 && key == 64) {
                sustain_.store(event.buffer[2], std::memory_order_relaxed);
            }
        }
        heard_.fetch_add(count, std::memory_order_release);
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    FloodKeys keys_;  // the process thread's
    FloodPace pace_;  // the process thread's
    static constexpr int kLetGoCycles = 4;
    std::uint8_t letGoBytes_[128 + 1][3] = {};  // the process thread's
    int letGoCount_ = 0;
    std::atomic<bool> flooding_{false};
    std::atomic<int> letGo_{0};
    std::atomic<long> sent_{0};
    std::atomic<long> messages_{0};
    std::atomic<long> heard_{0};
    std::atomic<long> heardThree_{0};
    std::atomic<int> xruns_{0};
    std::array<std::array<std::atomic<int>, 128>, 16> strikes_{};
    std::array<std::array<std::atomic<int>, 128>, 16> releases_{};
    std::array<std::array<std::atomic<int>, 128>, 16> sounding_{};
    std::atomic<int> sustain_{0};
};

// What the output sent, read the way the listener reads the port: "channel:key" of every key
// whose last message was a strike, on `channel` (0-15) or all when -1, and "pedal" when the
// last sustain of channel 3 was down. Also how many channel-3 messages there were.
struct Sent {
    std::string sounding;
    long channelThree = 0;
};
Sent SentSoFar(Recording& recording, int channel) {
    std::lock_guard lock(recording.mutex);
    bool down[16][128] = {};
    bool pedal = false;
    Sent sent;
    for (const RecordedMessage& m : recording.messages) {
        const int c = m.status & 0x0F;
        if (m.status != 0 && c == 2) ++sent.channelThree;
        if ((m.status & 0xF0) == 0x90) down[c][m.data1] = m.data2 > 0;
        if (m.status == 0xB2 && m.data1 == 64) pedal = m.data2 >= 64;
    }
    for (int c = 0; c < 16; ++c) {
        for (int key = 0; key < 128; ++key) {
            if (down[c][key] && (channel < 0 || c == channel))
                sent.sounding += std::to_string(c + 1) + ":" + std::to_string(key) + " ";
        }
    }
    if (pedal) sent.sounding += "pedal";
    return sent;
}

long InputEvents(const Take& take) {
    long n = 0;
    for (const TakeEvent& e : take.events) n += e.source == TakeSource::Input ? 1 : 0;
    return n;
}

bool WaitFor(double seconds, const auto& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct FloodRig {
    JackServer server;
    ThreadTimer timer;
    Engine engine{timer};
    std::unique_ptr<Takes> takes = std::make_unique<Takes>();
    PlayAlongSink sink;
    Recording recording;
    FloodClient flood;
    // The timer must not tick into an engine that is going.
    ~FloodRig() {
        SendWindowMessage(engine, WM_STOPPLAYBACK);
        MidiOutClose(engine.midi);
    }
};

TEST(PlayAlongOnJack, AFloodWhileTheLoopPlaysLeavesNoKeySoundingEvenWhenTheRingOverflows) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer (see the port's own JACK test)";
#endif
    FloodRig rig;
    ASSERT_EQ(rig.server.Start("flood"), "") << "the JACK test needs jackd (package jackd2)";
    Engine& engine = rig.engine;
    SetSmallTheme(engine.doc);
    engine.doc.bpm.set("300");  // 100 ms arpeggio steps
    engine.takes = rig.takes.get();
    rig.sink = EnginePlayAlongSink(engine);
    {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakeRecordingBackend(rig.recording));
        backends.push_back(MakePortBackendOn(PortApi::kJack, &rig.sink));
        ASSERT_NE(backends.back(), nullptr) << "no JACK port although the server runs";
        MidiOutOpen(engine.midi, std::move(backends));
    }
    FloodClient& flood = rig.flood;
    ASSERT_EQ(flood.Open(), "");
    const auto stats = [&] {
        return "xruns " + std::to_string(flood.xruns()) + ", dropped " +
               std::to_string(engine.midi.playAlongDropped.load()) + ", sent " +
               std::to_string(flood.sent()) + ", heard " + std::to_string(flood.heard()) +
               "; jackd said: " + rig.server.Log();
    };

    // The port's view is exact only when no cycle came late: then a client may miss a cycle's
    // messages or read the same ones twice.
    const auto heardOnPort = [&](int channel, const char* when) {
        if (flood.xruns() == 0) {
            EXPECT_EQ(flood.Sounding(channel), "") << when << "; " << stats();
            EXPECT_EQ(flood.sustain(), 0) << when;
        } else if (!flood.Sounding(channel).empty()) {
            std::printf("%s, the port's listener, after %d late cycles, holds %s\n", when,
                        flood.xruns(), flood.Sounding(channel).c_str());
        }
    };

    // Take 1: two seconds of the flood while the arpeggio plays; the connections take effect at
    // some coming cycle, so the count starts once keys come back.
    StartPlayback(engine, /*arpeggioChecked=*/true);
    flood.Flood(true);
    ASSERT_TRUE(WaitFor(5, [&] { return flood.strikes(2) > 0; })) << stats();
    const long messagesAtStart = flood.messages();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    flood.Flood(false);
    flood.WaitQuiet();
    EXPECT_GT(flood.messages() - messagesAtStart, 15'000) << stats();
    EXPECT_GT(flood.strikes(0) + flood.strikes(1), 0) << "the loop did not play";
    const std::uint32_t droppedFirst = engine.midi.playAlongDropped.load();
    const long playedFirst = SentSoFar(rig.recording, 2).channelThree;
    SendWindowMessage(engine, WM_STOPPLAYBACK);
    flood.WaitQuiet();
    EXPECT_EQ(SentSoFar(rig.recording, -1).sounding, "") << "after Stop; " << stats();
    heardOnPort(-1, "after Stop");
    // The take holds every message the input played, within its limits.
    ASSERT_EQ(rig.takes->kept.size(), 1u);
    const Take& first = rig.takes->kept.back();
    EXPECT_LE(first.events.size(), kMaxTakeEvents);
    EXPECT_FALSE(first.cut);
    if (droppedFirst == 0) {
        EXPECT_EQ(InputEvents(first), playedFirst) << stats();
    }

    // Take 2: the input thread is held up (here by holding the output's lock it plays through)
    // until well over a ring of events has come and the flood has stopped, then goes on; the
    // player then lets go of what it holds. The releases among the dropped events never come.
    StartPlayback(engine, true);
    flood.Flood(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        std::lock_guard stall(engine.midi.mutex);
        const long sentAtStall = flood.sent();
        EXPECT_TRUE(WaitFor(10, [&] { return flood.sent() - sentAtStall > 8000; })) << stats();
        flood.Flood(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    flood.WaitQuiet();
    flood.LetGo();
    ASSERT_TRUE(WaitFor(2, [&] { return flood.LetGoDone(); }));
    flood.WaitQuiet();
    EXPECT_GT(engine.midi.playAlongDropped.load(), droppedFirst) << stats();
    EXPECT_EQ(SentSoFar(rig.recording, 2).sounding, "")
        << "after the player let go, before Stop; " << stats();
    heardOnPort(2, "after the player let go");

    // Keys held at Stop end with it.
    flood.Flood(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    flood.Flood(false);
    SendWindowMessage(engine, WM_STOPPLAYBACK);
    flood.WaitQuiet();
    EXPECT_EQ(SentSoFar(rig.recording, -1).sounding, "") << "after Stop; " << stats();
    heardOnPort(-1, "after Stop");
    ASSERT_EQ(rig.takes->kept.size(), 2u);
    EXPECT_LE(rig.takes->kept.back().events.size(), kMaxTakeEvents);
    MidiOutClose(engine.midi);
}

}  // namespace
