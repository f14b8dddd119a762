// The MIDI clock on JACK for real, against a drum machine of the test's own (a JACK client on a
// dummy server): it sends a clock at a known tempo into "Sorvanta in" and listens to "Sorvanta".
// Following: Start starts the loop on the sender's clock, each strike lands on the clock it is due
// at, the tempo cell's figure is the sender's, a tempo change is followed, Stop stops, and a clock
// that stops for more than a beat stops playback with no note left on. Sending: 48 clocks between
// two strikes of 4/4 block chords, each near its own time, Start first and Stop last.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "audio/monotonic_clock.h"
#include "midi/clock_in.h"
#include "midi/jack_server.h"
#include "midi/port_out_api.h"
#include "midi/recording_out.h"
#include "playback/clock_follow.h"
#include "playback/clock_out.h"
#include "playback/control.h"
#include "playback/ramp.h"
#include "playback/thread_timer.h"
#include "theme_fixtures.h"

namespace {

using namespace std::chrono_literals;

struct Heard {
    std::uint64_t frame;
    std::array<std::uint8_t, 3> bytes;
};

// A JACK client that sends a MIDI clock at exact frames and keeps what comes back with its frame.
class DrumMachine {
  public:
    static constexpr int kCapacity = 1 << 16;

    std::string Open() {
        jack_status_t status{};
        client_ = jack_client_open("sorvanta-test-drums", JackNoStartServer, &status);
        if (client_ == nullptr) return "cannot open the drum machine's JACK client";
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (out_ == nullptr || in_ == nullptr) return "cannot register the drum machine's ports";
        rate_ = jack_get_sample_rate(client_);
        jack_set_process_callback(client_, Process, this);
        if (jack_activate(client_) != 0) return "cannot activate the drum machine";
        if (jack_connect(client_, jack_port_name(out_), "Sorvanta:Sorvanta in") != 0)
            return "cannot connect to Sorvanta:Sorvanta in";
        if (jack_connect(client_, "Sorvanta:Sorvanta", jack_port_name(in_)) != 0)
            return "cannot connect from Sorvanta:Sorvanta";
        return {};
    }
    ~DrumMachine() {
        if (client_ != nullptr) jack_client_close(client_);
    }

    double rate() const { return rate_; }
    // Any thread: from the next cycle on, a clock at `bpm` (0: none), after a Start when `start`.
    void Run(double bpm, bool start) {
        bpm_.store(bpm, std::memory_order_release);
        startWanted_.store(start, std::memory_order_release);
    }
    void Stop() { stopWanted_.store(true, std::memory_order_release); }
    // The CLOCK_MONOTONIC time of clock `n` since the last Start, as JACK maps its frame (0 for
    // one not yet sent).
    double ClockNs(int n) const {
        return n < clocksSent_.load(std::memory_order_acquire) ? clockNs_[n] : 0;
    }
    int clocksSent() const { return clocksSent_.load(std::memory_order_acquire); }
    std::vector<Heard> HeardSoFar() const {
        const int n = heard_.load(std::memory_order_acquire);
        return std::vector<Heard>(heardEvents_.begin(), heardEvents_.begin() + n);
    }

  private:
    static int Process(jack_nframes_t frames, void* self) {
        static_cast<DrumMachine*>(self)->Cycle(frames);
        return 0;
    }
    void Cycle(jack_nframes_t frames) {
        const std::uint64_t start = jack_last_frame_time(client_);
        const double jackToMonotonicNs = static_cast<double>(MonotonicNowNs()) -
                                         static_cast<double>(jack_get_time()) * 1000;
        void* out = jack_port_get_buffer(out_, frames);
        jack_midi_clear_buffer(out);
        if (stopWanted_.exchange(false)) {
            const std::uint8_t stop = 0xFC;
            jack_midi_event_write(out, 0, &stop, 1);
            bpm_.store(0);
        }
        const double bpm = bpm_.load(std::memory_order_acquire);
        if (bpm > 0) {
            const double period = rate_ * 60 / (24 * bpm);
            if (startWanted_.exchange(false)) {
                const std::uint8_t startByte = 0xFA;
                jack_midi_event_write(out, 0, &startByte, 1);
                clocksSent_.store(0, std::memory_order_release);
                next_ = static_cast<double>(start) + 1;
            }
            if (next_ < static_cast<double>(start)) next_ = static_cast<double>(start);
            while (next_ < static_cast<double>(start + frames)) {
                const std::uint8_t clock = 0xF8;
                const auto offset = static_cast<jack_nframes_t>(next_ - static_cast<double>(start));
                jack_midi_event_write(out, offset, &clock, 1);
                const int n = clocksSent_.load(std::memory_order_relaxed);
                if (n < kCapacity) {
                    const auto frame = static_cast<jack_nframes_t>(start + offset);
                    clockNs_[n] =
                        static_cast<double>(jack_frames_to_time(client_, frame)) * 1000 +
                        jackToMonotonicNs;
                    clocksSent_.store(n + 1, std::memory_order_release);
                }
                next_ += period;
            }
        }
        void* in = jack_port_get_buffer(in_, frames);
        for (jack_nframes_t e = 0; e < jack_midi_get_event_count(in); ++e) {
            jack_midi_event_t event;
            const int n = heard_.load(std::memory_order_relaxed);
            if (jack_midi_event_get(&event, in, e) != 0 || n >= kCapacity) continue;
            Heard h{start + event.time, {0, 0, 0}};
            std::copy(event.buffer, event.buffer + std::min<std::size_t>(event.size, 3),
                      h.bytes.begin());
            heardEvents_[n] = h;
            heard_.store(n + 1, std::memory_order_release);
        }
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    double rate_ = 0;
    std::atomic<double> bpm_{0};
    std::atomic<bool> startWanted_{false};
    std::atomic<bool> stopWanted_{false};
    double next_ = 0;  // the process thread's: the frame of the next clock
    std::array<double, kCapacity> clockNs_{};
    std::atomic<int> clocksSent_{0};
    std::array<Heard, kCapacity> heardEvents_{};
    std::atomic<int> heard_{0};
};

// The program's side: an engine on the real timer with the JACK port and its clock input, and a
// recording of what it sent with the times the messages were due.
struct Player {
    ThreadTimer timer;
    Recording recording;
    Engine engine{timer};
    ClockIn clockIn;
    PlayAlongSink sink;

    std::string Open() {
        SetSmallTheme(engine.doc);
        for (int slot = 3; slot < kSlotCount; ++slot) SlotText(engine.doc, slot).set("O1/0");
        sink.out = &engine.midi;
        sink.clock = &clockIn;
        engine.clockIn = &clockIn;
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakeRecordingBackend(recording));
        backends.push_back(MakePortBackendOn(PortApi::kJack, &sink));
        if (backends.back() == nullptr) return "no JACK port although the server runs";
        MidiOutOpen(engine.midi, std::move(backends));
        return {};
    }
    ~Player() {
        StopPlayback(engine);
        for (auto& backend : engine.midi.backends) backend->CloseInput();
        MidiOutClose(engine.midi);
    }
    // What the window does: follows the transport, looking every 2 ms, for `time`.
    void Follow(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            FollowClockTransport(engine, false, MonotonicNowNs());
            std::this_thread::sleep_for(2ms);
        }
    }
};

// Clocks `from` to `to` as JACK maps them onto CLOCK_MONOTONIC: their tempo (a straight line from
// the first to the last) and how far any of them lies off that line.
struct MappedClock {
    double bpm = 0;
    double wanderNs = 0;
};

MappedClock Mapped(const DrumMachine& drums, int from, int to) {
    const double period = (drums.ClockNs(to - 1) - drums.ClockNs(from)) / (to - 1 - from);
    MappedClock mapped{60e9 / (24 * period), 0};
    for (int n = from; n < to; ++n) {
        const double line = drums.ClockNs(from) + (n - from) * period;
        mapped.wanderNs = std::max(mapped.wanderNs, std::abs(drums.ClockNs(n) - line));
    }
    return mapped;
}

bool IsStrike(const Heard& h) {
    return h.bytes[0] == 0x91 && h.bytes[2] > 0;  // the bass, channel 2
}

// Strikes and releases by key, as a receiver counts them: what is left sounds on.
int LeftSounding(const std::vector<Heard>& heard) {
    int count[16][128] = {};
    for (const Heard& h : heard) {
        if ((h.bytes[0] & 0xF0) != 0x90) continue;
        int& c = count[h.bytes[0] & 0x0F][h.bytes[1] & 0x7F];
        c = h.bytes[2] > 0 ? c + 1 : std::max(c - 1, 0);
        if ((h.bytes[0] & 0xF0) == 0xB0 && h.bytes[1] == 123) return 0;
    }
    int left = 0;
    for (auto& channel : count)
        for (int c : channel) left += c;
    return left;
}

// A server of the test's own, the program on it and the drum machine connected to it.
struct OnJack {
    JackServer server;
    Player player;
    DrumMachine drums;

    std::string Start(const char* purpose) {
        std::string failure = server.Start(purpose);
        if (!failure.empty()) return "the JACK test needs jackd (package jackd2): " + failure;
        if (failure = player.Open(); !failure.empty()) return failure;
        if (failure = drums.Open(); !failure.empty()) return failure;
        std::this_thread::sleep_for(200ms);  // the connections take effect at a coming cycle
        return {};
    }
};

TEST(ClockSyncOnJack, FollowsTheClockOfADrumMachine) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer (see the port's own JACK test)";
#endif
    OnJack jack;
    ASSERT_EQ(jack.Start("clock-in"), "");
    JackServer& server = jack.server;
    Player& player = jack.player;
    DrumMachine& drums = jack.drums;
    SetSyncSource(player.engine, SyncSource::Clock);

    // From cold: Start and the clock at once, at 240 BPM (a strike every 48 clocks, 500 ms).
    drums.Run(240, true);
    player.Follow(600ms);
    EXPECT_EQ(player.engine.playback.playing, 1);
    player.Follow(2400ms);
    const int changeClock = drums.clocksSent();
    // The dummy server's frames are not CLOCK_MONOTONIC: on a busy machine they run late by a
    // percent and wander by milliseconds against it. The clock as the program can know it is the
    // one JACK maps onto CLOCK_MONOTONIC: its tempo over the last two bars and its wander are
    // measured here. (The loop's own precision, 0.1 BPM under jitter, is tested on a clock of
    // known times: tests/midi/clock_dll_test.cpp.)
    const MappedClock first = Mapped(drums, 0, changeClock);
    EXPECT_NEAR(ClockInBpm(player.clockIn), Mapped(drums, changeClock - 192, changeClock).bpm, 1);
    EXPECT_NEAR(RampTempoShown(player.engine).value_or(0), first.bpm, 1.5);
    // Then 180 BPM: the strikes follow onto the new grid.
    drums.Run(180, false);
    player.Follow(4000ms);
    const int end = drums.clocksSent();
    const MappedClock second = Mapped(drums, changeClock, end);
    EXPECT_NEAR(ClockInBpm(player.clockIn), Mapped(drums, end - 192, end).bpm, 1);
    EXPECT_NEAR(RampTempoShown(player.engine).value_or(0), second.bpm, 1.5);
    const double wanderMs = std::max(first.wanderNs, second.wanderNs) / 1e6;

    // Strike k is due at clock 48 k: its due time (where the synthesizer plays it) against the
    // clock's time, within 1.5 ms and the mapped clock's own wander, which the program's loop
    // smooths away. The first strike follows the window's look at the Start (and the second
    // clock, which gives the period), and the strikes of the bar after the change follow the
    // loop's settling. Where the JACK port puts them in its cycles is the port's own matter.
    std::vector<double> strikes;
    {
        std::lock_guard lock(player.recording.mutex);
        for (const RecordedMessage& m : player.recording.messages)
            if (m.status == 0x91 && m.data2 > 0) strikes.push_back(static_cast<double>(m.dueNs));
    }
    ASSERT_GE(strikes.size(), 10u) << "jackd said: " << server.Log();
    for (std::size_t k = 1; k < strikes.size(); ++k) {
        const int clock = static_cast<int>(48 * k);
        if (clock >= changeClock && clock < changeClock + 96) continue;  // settling
        const double offMs = (strikes[k] - drums.ClockNs(clock)) / 1e6;
        EXPECT_LT(std::abs(offMs), 1.5 + wanderMs)
            << "strike " << k << " " << offMs << " ms off clock " << clock << ", wander "
            << wanderMs << " ms";
    }

    // Stop stops, with nothing left sounding; every strike went out on the port.
    drums.Stop();
    player.Follow(300ms);
    EXPECT_EQ(player.engine.playback.playing, 0);
    const std::vector<Heard> heard = drums.HeardSoFar();
    EXPECT_EQ(LeftSounding(heard), 0);
    long recordedStrikes = 0;
    {
        std::lock_guard lock(player.recording.mutex);
        for (const RecordedMessage& m : player.recording.messages)
            recordedStrikes += m.status == 0x91 && m.data2 > 0;
    }
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), IsStrike), recordedStrikes);

    // A clock that stops without a Stop: after a beat (333 ms at 180 BPM) playback stops.
    drums.Run(180, true);
    player.Follow(1200ms);
    ASSERT_EQ(player.engine.playback.playing, 1);
    drums.Run(0, false);
    player.Follow(250ms);
    EXPECT_EQ(player.engine.playback.playing, 1) << "stopped before a beat had passed";
    player.Follow(300ms);
    EXPECT_EQ(player.engine.playback.playing, 0);
    player.Follow(100ms);
    EXPECT_EQ(LeftSounding(drums.HeardSoFar()), 0);
}

TEST(ClockSyncOnJack, SendsTwentyFourClocksAQuarterOnTheirTimes) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer (see the port's own JACK test)";
#endif
    OnJack jack;
    ASSERT_EQ(jack.Start("clock-out"), "");
    JackServer& server = jack.server;
    Player& player = jack.player;
    DrumMachine& listener = jack.drums;
    player.engine.doc.bpm.set("240");
    SetClockOut(player.engine, true);
    StartPlayback(player.engine, false);
    std::this_thread::sleep_for(2600ms);
    StopPlayback(player.engine);
    std::this_thread::sleep_for(100ms);

    const std::vector<Heard> heard = listener.HeardSoFar();
    ASSERT_FALSE(heard.empty()) << "jackd said: " << server.Log();
    std::vector<Heard> system;
    std::vector<double> strikes;
    for (const Heard& h : heard) {
        if (h.bytes[0] >= 0xF0) system.push_back(h);
        if (IsStrike(h)) strikes.push_back(static_cast<double>(h.frame));
    }
    ASSERT_GE(strikes.size(), 4u);
    EXPECT_EQ(system.front().bytes[0], 0xFA);
    EXPECT_EQ(system.back().bytes[0], 0xFC);
    // Between two strikes (half a measure of 4/4) 48 clocks, the first with the strike.
    const double msFrames = listener.rate() / 1000;
    for (std::size_t k = 0; k + 1 < strikes.size(); ++k) {
        std::vector<double> clocks;
        for (const Heard& h : system)
            if (h.bytes[0] == 0xF8 && h.frame >= strikes[k] && h.frame < strikes[k + 1])
                clocks.push_back(static_cast<double>(h.frame));
        ASSERT_EQ(clocks.size(), 48u) << "between strikes " << k << " and " << k + 1;
        // Each near its place on the span: the port writes at the start of the next cycle, and
        // the listener may read the cycle after, while the strike it is measured from may have
        // come either way, so within two cycles and the one-shot's wake-up.
        const double span = strikes[k + 1] - strikes[k];
        for (std::size_t c = 0; c < clocks.size(); ++c) {
            const double offMs = (clocks[c] - (strikes[k] + span * c / 48)) / msFrames;
            EXPECT_LT(std::abs(offMs), 2 * 128 / msFrames + 1.0) << "clock " << c << " of span " << k;
        }
    }
}

}  // namespace
