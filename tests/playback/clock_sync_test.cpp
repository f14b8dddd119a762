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
    // The frame of clock `n` since the last Start.
    double ClockFrame(int n) const {
        const int i = std::min(n, clocksSent_.load(std::memory_order_acquire) - 1);
        return i >= 0 ? clockFrames_[i] + (n - i) * lastPeriod_.load() : 0;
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
            lastPeriod_.store(period);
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
                    clockFrames_[n] = static_cast<double>(start + offset);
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
    std::atomic<double> lastPeriod_{0};
    std::array<double, kCapacity> clockFrames_{};
    std::atomic<int> clocksSent_{0};
    std::array<Heard, kCapacity> heardEvents_{};
    std::atomic<int> heard_{0};
};

// The program's side: an engine on the real timer with the JACK port and its clock input.
struct Player {
    ThreadTimer timer;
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

TEST(ClockSyncOnJack, FollowsTheClockOfADrumMachine) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer (see the port's own JACK test)";
#endif
    JackServer server;
    ASSERT_EQ(server.Start("clock-in"), "") << "the JACK test needs jackd (package jackd2)";
    Player player;
    ASSERT_EQ(player.Open(), "");
    DrumMachine drums;
    ASSERT_EQ(drums.Open(), "");
    std::this_thread::sleep_for(200ms);  // the connections take effect at a coming cycle
    SetSyncSource(player.engine, SyncSource::Clock);
    const double cycleFrames = 128;
    const double msFrames = drums.rate() / 1000;

    // From cold: Start and the clock at once, at 240 BPM (a strike every 48 clocks, 500 ms).
    drums.Run(240, true);
    player.Follow(600ms);
    EXPECT_EQ(player.engine.playback.playing, 1);
    EXPECT_NEAR(RampTempoShown(player.engine).value_or(0), 240, 1);
    player.Follow(2400ms);
    // Then 180 BPM: the strikes follow onto the new grid.
    const int changeClock = drums.clocksSent();
    drums.Run(180, false);
    player.Follow(4000ms);
    // The dummy driver's frames run a little off CLOCK_MONOTONIC: the tempo heard here is a
    // tenth of a percent or so off the sender's own.
    EXPECT_NEAR(ClockInBpm(player.clockIn), 180, 0.5);
    EXPECT_NEAR(RampTempoShown(player.engine).value_or(0), 180, 1);

    std::vector<Heard> heard = drums.HeardSoFar();
    std::vector<double> strikes;
    for (const Heard& h : heard)
        if (IsStrike(h)) strikes.push_back(static_cast<double>(h.frame));
    ASSERT_GE(strikes.size(), 10u) << "jackd said: " << server.Log();
    // Strike k is due at clock 48 k. The port writes at the start of the cycle after the one a
    // message was sent in, and the drum machine may read it a cycle later still, so a strike
    // comes up to two cycles after its clock; the timer's millisecond and the scheduling add a
    // little more. The first strike follows the window's look at the Start (and the second clock,
    // which gives the period), and the strikes of the bar after the change follow the loop's
    // settling.
    const double cycleMs = cycleFrames / msFrames;
    for (std::size_t k = 1; k < strikes.size(); ++k) {
        const int clock = static_cast<int>(48 * k);
        if (clock >= changeClock && clock < changeClock + 96) continue;  // settling
        const double offMs = (strikes[k] - drums.ClockFrame(clock)) / msFrames;
        EXPECT_GT(offMs, -1.0) << "strike " << k << " before clock " << clock;
        EXPECT_LT(offMs, 2 * cycleMs + 1.5) << "strike " << k << " after clock " << clock;
    }

    // Stop stops, with nothing left sounding.
    drums.Stop();
    player.Follow(300ms);
    EXPECT_EQ(player.engine.playback.playing, 0);
    EXPECT_EQ(LeftSounding(drums.HeardSoFar()), 0);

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
    JackServer server;
    ASSERT_EQ(server.Start("clock-out"), "") << "the JACK test needs jackd (package jackd2)";
    Player player;
    ASSERT_EQ(player.Open(), "");
    DrumMachine listener;
    ASSERT_EQ(listener.Open(), "");
    std::this_thread::sleep_for(200ms);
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
        // Each within a cycle (the port's frame 0) and a little of its place on the span.
        const double span = strikes[k + 1] - strikes[k];
        for (std::size_t c = 0; c < clocks.size(); ++c) {
            const double offMs = (clocks[c] - (strikes[k] + span * c / 48)) / msFrames;
            EXPECT_LT(std::abs(offMs), 128 / msFrames + 1.0) << "clock " << c << " of span " << k;
        }
    }
}

}  // namespace
