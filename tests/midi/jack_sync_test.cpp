// The MIDI port on JACK's frames and JACK's transport, against a JACK dummy server of the test's
// own: the ticks on the port's frame clock strike a period of frames apart; following a
// timebase master of the test, the strikes land on the frames its bars give through a start, a
// relocation to bar 5 and to the middle of a bar, and a change of tempo, and a stop or a switch
// of the source leaves no note on; leading, the port gives bars whose lines the strikes are on.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "midi/jack_frames.h"
#include "midi/jack_server.h"
#include "midi/midi_out.h"
#include "midi/port_out_api.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/sync.h"
#include "playback/thread_timer.h"
#include "themefile/theme_file.h"

namespace {

// 4/4 at 300 BPM in block chords (a strike every 400 ms): C major in slots 0-7, G major in 8-15,
// so the bass tells the loop's first half from its second.
constexpr const char* kFastTheme =
    "0\r\n8\r\n300\r\n0\r\n32\r\n0\r\n"
    "O1/0\r\nO1/0\r\nO1/0\r\nO1/0\r\nO1/0\r\nO1/0\r\nO1/0\r\nO1/0\r\n"
    "O5/0\r\nO5/0\r\nO5/0\r\nO5/0\r\nO5/0\r\nO5/0\r\nO5/0\r\nO5/0\r\n"
    "60\r\n100\r\n90";

// One event of the port as a client downstream saw it, with the transport in that cycle.
struct Heard {
    std::int64_t frame = 0;     // JACK's frame time
    std::int64_t position = 0;  // the transport's frame there (while rolling)
    bool rolling = false;
    std::uint8_t bytes[3] = {};
};

// A JACK client of the test: listens to the port and, when asked, is the transport's timebase
// master (bars at a tempo that may change at a frame), or reads the bars another master gives.
class TestClient {
  public:
    std::string Open() {
        jack_status_t status{};
        client_ = jack_client_open("sorvanta-test-transport", JackNoStartServer, &status);
        if (client_ == nullptr) return "cannot open the test's client";
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (port_ == nullptr) return "cannot make the test's port";
        heard_.resize(4096);
        jack_set_process_callback(client_, Process, this);
        if (jack_activate(client_) != 0) return "cannot activate the test's client";
        if (jack_connect(client_, "Sorvanta:Sorvanta", jack_port_name(port_)) != 0)
            return "cannot connect to Sorvanta:Sorvanta";
        return {};
    }
    ~TestClient() {
        if (client_ != nullptr) jack_client_close(client_);
    }
    jack_client_t* client() const { return client_; }
    double Rate() const { return jack_get_sample_rate(client_); }

    // Master: `bpm` until transport frame `changeAt`, `bpmAfter` from there; 4/4.
    bool Master(double bpm) {
        bpm_.store(bpm);
        changeAt_.store(INT64_MAX);
        return jack_set_timebase_callback(client_, 0, Timebase, this) == 0;
    }
    void ChangeTempoAt(std::int64_t frame, double bpm) {
        bpmAfter_.store(bpm);
        changeAt_.store(frame);
    }
    // Beats since transport frame 0 on the master's tempo map.
    double BeatsAt(std::int64_t frame) const {
        const double perBeat = Rate() * 60 / bpm_.load();
        const std::int64_t change = changeAt_.load();
        if (frame <= change) return static_cast<double>(frame) / perBeat;
        return static_cast<double>(change) / perBeat +
               static_cast<double>(frame - change) / (Rate() * 60 / bpmAfter_.load());
    }

    std::vector<Heard> HeardSince(std::size_t from) const {
        const std::size_t n = count_.load(std::memory_order_acquire);
        return {heard_.begin() + static_cast<std::ptrdiff_t>(std::min(from, n)),
                heard_.begin() + static_cast<std::ptrdiff_t>(n)};
    }
    std::size_t Count() const { return count_.load(std::memory_order_acquire); }
    // The transport's position in a recent cycle, and JACK's frame time at that cycle's start.
    jack_position_t Position(std::int64_t* cycleFrame = nullptr) {
        std::lock_guard lock(seenMutex_);
        if (cycleFrame != nullptr) *cycleFrame = seenFrame_;
        return seen_;
    }

  private:
    static int Process(jack_nframes_t frames, void* self) {
        auto& c = *static_cast<TestClient*>(self);
        jack_position_t position{};
        const bool rolling = jack_transport_query(c.client_, &position) == JackTransportRolling;
        const std::int64_t first = jack_last_frame_time(c.client_);
        if (c.seenMutex_.try_lock()) {  // the test reads it now and then; never waited for
            c.seen_ = position;
            c.seenFrame_ = first;
            c.seenMutex_.unlock();
        }
        void* buffer = jack_port_get_buffer(c.port_, frames);
        for (jack_nframes_t e = 0; e < jack_midi_get_event_count(buffer); ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, e) != 0) continue;
            const std::size_t n = c.count_.load(std::memory_order_relaxed);
            if (n >= c.heard_.size()) continue;
            Heard& h = c.heard_[n];
            h.frame = first + event.time;
            h.position = static_cast<std::int64_t>(position.frame) + event.time;
            h.rolling = rolling;
            for (std::size_t b = 0; b < 3; ++b) h.bytes[b] = b < event.size ? event.buffer[b] : 0;
            c.count_.store(n + 1, std::memory_order_release);
        }
        return 0;
    }

    static void Timebase(jack_transport_state_t, jack_nframes_t, jack_position_t* pos, int,
                         void* self) {
        auto& c = *static_cast<TestClient*>(self);
        const double beats = c.BeatsAt(pos->frame);
        const double bar = std::floor(beats / 4);
        const double barBeat = beats - bar * 4;
        pos->valid = JackPositionBBT;
        pos->bar = static_cast<std::int32_t>(bar) + 1;
        pos->beat = static_cast<std::int32_t>(std::floor(barBeat)) + 1;
        pos->tick = static_cast<std::int32_t>((barBeat - std::floor(barBeat)) * 1920);
        pos->bar_start_tick = bar * 4 * 1920;
        pos->beats_per_bar = 4;
        pos->beat_type = 4;
        pos->ticks_per_beat = 1920;
        pos->beats_per_minute = static_cast<std::int64_t>(pos->frame) < c.changeAt_.load()
                                    ? c.bpm_.load()
                                    : c.bpmAfter_.load();
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::vector<Heard> heard_;
    std::atomic<std::size_t> count_{0};
    std::atomic<double> bpm_{120};
    std::atomic<double> bpmAfter_{120};
    std::atomic<std::int64_t> changeAt_{INT64_MAX};
    std::mutex seenMutex_;
    jack_position_t seen_{};
    std::int64_t seenFrame_ = 0;
};

// A master's bars come to a tick (1/1920 of a beat, 11.5 frames at 120 BPM): the follower narrows
// where the bar lines lie from many of them, to within a frame.
constexpr double kBarsRounding = 1;

bool IsBassStrike(const Heard& h) {
    return h.bytes[0] == 0x91 && h.bytes[2] > 0;
}

std::vector<Heard> BassStrikes(const std::vector<Heard>& heard) {
    std::vector<Heard> strikes;
    for (const Heard& h : heard)
        if (IsBassStrike(h)) strikes.push_back(h);
    return strikes;
}

// Notes struck and not released in `heard`, counted as a receiver would.
int StillSounding(const std::vector<Heard>& heard) {
    int count[16][128] = {};
    for (const Heard& h : heard) {
        if ((h.bytes[0] & 0xF0) != 0x90) continue;
        int& c = count[h.bytes[0] & 0x0F][h.bytes[1] & 0x7F];
        if (h.bytes[2] > 0) {
            ++c;
        } else if (c > 0) {
            --c;
        }
    }
    int left = 0;
    for (auto& channel : count)
        for (int c : channel) left += c;
    return left;
}

// The window thread's part: what its 10 ms watch does, for `seconds`.
void PollFor(Engine& engine, Sync& sync, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        PollSync(engine, sync);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class JackSync : public testing::Test {
  protected:
    void SetUp() override {
        server_.realtime = true;
        const std::string failure = server_.Start("sync");
        ASSERT_EQ(failure, "") << "the JACK test needs jackd (package jackd2)";
        engine_.doc = ReadThemeText(kFastTheme);
        AttachSync(engine_, sync_, timer_);
        PortOptions options;
        options.jackClock = &sync_.jackClock;
        options.transport = &sync_.transport;
        auto port = MakePortBackendOn(PortApi::kJack, nullptr, options);
        ASSERT_NE(port, nullptr);
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::move(port));
        MidiOutOpen(engine_.midi, std::move(backends));
        ASSERT_EQ(client_.Open(), "");
        // The port's loop over JACK's cycles settles (its first two seconds), as it has long before
        // a user plays.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    void TearDown() override {
        StopPlayback(engine_);
        MidiOutClose(engine_.midi);
    }

    // Frames per beat of the master at `bpm`.
    double FramesPerBeat(double bpm) const { return client_.Rate() * 60 / bpm; }

    JackServer server_;
    Sync sync_;
    ThreadTimer timer_{nullptr, &sync_.jackClock};
    Engine engine_{timer_};
    TestClient client_;
};

}  // namespace

// On its own, the loop's ticks follow the port's JACK clock: every bass strike lies 400 ms of
// JACK's frames after the one before, to the frame. The port tells JACK the latency it adds.
TEST_F(JackSync, TicksOnJacksClockStrikeAPeriodOfFramesApart) {
    StartPlayback(engine_, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(3300));
    StopPlayback(engine_);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<Heard> heard = client_.HeardSince(0);
    const std::vector<Heard> strikes = BassStrikes(heard);
    ASSERT_GE(strikes.size(), 7u);
    const std::int64_t period = std::llround(0.4 * client_.Rate());
    for (std::size_t k = 1; k < strikes.size(); ++k)
        EXPECT_EQ(strikes[k].frame - strikes[k - 1].frame, period) << "strike " << k;
    EXPECT_EQ(StillSounding(heard), 0);

    jack_latency_range_t range{};
    jack_port_get_latency_range(jack_port_by_name(client_.client(), "Sorvanta:Sorvanta"),
                                JackCaptureLatency, &range);
    JackCycle cycle;
    cycle.frames = jack_get_buffer_size(client_.client());
    cycle.sampleRate = client_.Rate();
    EXPECT_EQ(range.min, JackLatencyFrames(cycle));
    EXPECT_EQ(range.max, JackLatencyFrames(cycle));
}

// Following a master at 120 BPM in 4/4 (a block tick every two beats): the strikes after the
// roll lie on the master's half bars; a relocation to bar 5 goes on with the loop's fifth
// measure (the second half's chord) on its frames; one to the middle of a bar strikes next at
// that bar's second half, on its frame; after a change of tempo the strikes lie on the half bars
// of the new tempo; the stop leaves nothing sounding.
TEST_F(JackSync, FollowingAMasterTheStrikesLandOnItsBars) {
    ASSERT_TRUE(client_.Master(120));
    const double beat = FramesPerBeat(120);
    jack_transport_locate(client_.client(), 0);
    ChooseSyncSource(engine_, sync_, SyncSource::Jack);
    PollFor(engine_, sync_, 0.3);
    EXPECT_EQ(engine_.playback.playing, 0) << "the transport stands: nothing plays";

    jack_transport_start(client_.client());
    PollFor(engine_, sync_, 3.5);
    std::vector<Heard> strikes = BassStrikes(client_.HeardSince(0));
    ASSERT_GE(strikes.size(), 3u);
    for (std::size_t k = 1; k < strikes.size(); ++k) {  // the first sounds as soon as it can
        EXPECT_TRUE(strikes[k].rolling);
        const double off = std::remainder(client_.BeatsAt(strikes[k].position), 2) * beat;
        EXPECT_LE(std::fabs(off), kBarsRounding) << "strike " << k << " is " << off << " frames off";
        EXPECT_EQ(strikes[k].bytes[1], strikes[0].bytes[1]) << "the loop's first half";
    }
    const std::uint8_t firstHalfBass = strikes[0].bytes[1];

    // Bar 5: the loop's fifth measure, slots 8 and 9.
    std::size_t from = client_.Count();
    jack_transport_locate(client_.client(), static_cast<jack_nframes_t>(16 * beat));
    PollFor(engine_, sync_, 1.8);
    strikes = BassStrikes(client_.HeardSince(from));
    ASSERT_GE(strikes.size(), 2u);
    EXPECT_NE(strikes[0].bytes[1], firstHalfBass) << "the second half's chord";
    for (std::size_t k = 1; k < strikes.size(); ++k) {
        EXPECT_NEAR(static_cast<double>(strikes[k].position),
                    16 * beat + 2 * beat * static_cast<double>(k), kBarsRounding)
            << k;
        EXPECT_NE(strikes[k].bytes[1], firstHalfBass);
    }

    // The middle of bar 2's first half: the next strike is that bar's second half, at its frame.
    from = client_.Count();
    jack_transport_locate(client_.client(), static_cast<jack_nframes_t>(4.5 * beat));
    PollFor(engine_, sync_, 1.2);
    strikes = BassStrikes(client_.HeardSince(from));
    ASSERT_GE(strikes.size(), 1u);
    EXPECT_NEAR(static_cast<double>(strikes[0].position), 6 * beat, kBarsRounding);
    EXPECT_EQ(strikes[0].bytes[1], firstHalfBass);

    // 150 BPM from the next bar line on.
    const std::int64_t now = client_.Position().frame;
    const auto nextBar = static_cast<std::int64_t>((std::floor(now / (4 * beat)) + 1) * 4 * beat);
    client_.ChangeTempoAt(nextBar, 150);
    PollFor(engine_, sync_, (static_cast<double>(nextBar - now) + 6 * FramesPerBeat(150)) /
                                client_.Rate());
    strikes = BassStrikes(client_.HeardSince(from));
    int afterChange = 0;
    for (const Heard& s : strikes) {
        if (s.position <= nextBar) continue;
        ++afterChange;
        EXPECT_LE(std::fabs(std::remainder(client_.BeatsAt(s.position), 2)) * FramesPerBeat(150),
                  kBarsRounding + 1)
            << "at " << s.position;
    }
    EXPECT_GE(afterChange, 2);

    jack_transport_stop(client_.client());
    PollFor(engine_, sync_, 0.3);
    EXPECT_EQ(engine_.playback.playing, 0);
    EXPECT_EQ(StillSounding(client_.HeardSince(0)), 0);
}

// Switching the source while playing: from the transport to the program's own timer the loop
// goes on from the next slot a period later (no strike twice, none lost); back to the transport
// it goes on from the transport's place; at the end nothing is left sounding.
TEST_F(JackSync, SwitchingTheSourceWhilePlayingLeavesNothingOnAndStrikesNothingTwice) {
    ASSERT_TRUE(client_.Master(120));
    jack_transport_locate(client_.client(), 0);
    ChooseSyncSource(engine_, sync_, SyncSource::Jack);
    jack_transport_start(client_.client());
    PollFor(engine_, sync_, 2.2);
    ChooseSyncSource(engine_, sync_, SyncSource::Own);
    PollFor(engine_, sync_, 1.0);
    EXPECT_EQ(engine_.playback.playing, 1) << "the loop goes on on its own";
    ChooseSyncSource(engine_, sync_, SyncSource::Jack);
    PollFor(engine_, sync_, 1.5);
    jack_transport_stop(client_.client());
    PollFor(engine_, sync_, 0.3);
    const std::vector<Heard> heard = client_.HeardSince(0);
    const std::vector<Heard> strikes = BassStrikes(heard);
    ASSERT_GE(strikes.size(), 5u);
    for (std::size_t k = 1; k < strikes.size(); ++k)
        EXPECT_GT(strikes[k].frame - strikes[k - 1].frame, client_.Rate() * 0.2)
            << "strike " << k << " came right after the one before";
    EXPECT_EQ(StillSounding(heard), 0);
}

// Leading: the port is the timebase master while the loop plays on its own, and the bars it
// gives (the theme's 4/4 at 300 BPM) have their lines on the loop's measures.
TEST_F(JackSync, LeadingThePortsBarsLieOnTheLoopsMeasures) {
    SetLead(sync_, true);
    StartPlayback(engine_, false);
    jack_transport_start(client_.client());
    PollFor(engine_, sync_, 2.5);
    EXPECT_TRUE(Leading(sync_));
    std::int64_t cycleFrame = 0;
    const jack_position_t position = client_.Position(&cycleFrame);
    ASSERT_NE(position.valid & JackPositionBBT, 0);
    EXPECT_EQ(position.beats_per_minute, 300);
    EXPECT_EQ(position.beats_per_bar, 4);
    // The frame of the bar line before `position`, by its beat and tick (a tick is 5 frames).
    const double beat = FramesPerBeat(300);
    const double intoBar = (position.beat - 1 + position.tick / position.ticks_per_beat) * beat;
    const double barLine = static_cast<double>(cycleFrame) - intoBar;
    const std::vector<Heard> strikes = BassStrikes(client_.HeardSince(0));
    ASSERT_GE(strikes.size(), 4u);
    int onBarLines = 0;
    for (const Heard& s : strikes) {
        const double bars = (static_cast<double>(s.frame) - barLine) / (4 * beat);
        const double off = (bars - std::round(bars)) * 4 * beat;
        const double offHalf = (bars * 2 - std::round(bars * 2)) * 2 * beat;
        EXPECT_NEAR(offHalf, 0, 8) << "a strike off the half bars";
        if (std::fabs(off) <= 8) ++onBarLines;
    }
    EXPECT_GE(onBarLines, 2);
    SetLead(sync_, false);
    PollFor(engine_, sync_, 0.2);
    EXPECT_FALSE(Leading(sync_));
}
