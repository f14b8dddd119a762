// The keyboard on JACK, measured on the real paths: the engine's loop on the real timer, the
// built-in synthesizer playing on JACK ("Sorvanta audio") and the port with its input "Sorvanta
// in". Run it on a JACK server of its own (bench/play_along.sh starts one with the dummy driver).
//
//   bench-play_along ticks [--seconds N]   tick lateness (due time to the tick's start) while an
//                                          arpeggio of 20 ms steps plays: N seconds quiet, then
//                                          N seconds with 10 000 messages a second into the input
//   bench-play_along keys [--keys N]       key-to-sound latency: a client writes a note-on into
//                                          the input at a known frame, another reads the
//                                          synthesizer's output and finds the onset frame
//                    [--follow]            the same while a silent loop plays, with the keys
//                                          that follow the chord on
#include "playback/play_along.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/limiter.h"
#include "audio/monotonic_clock.h"
#include "audio/sample_clock.h"
#include "midi/flood_keys.h"
#include "midi/midi_out.h"
#include "midi/port_out_api.h"
#include "midi/synth_out.h"
#include "midi/synth_out_settings.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/keys_follow.h"
#include "playback/thread_timer.h"

namespace {

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool WaitFor(double seconds, const auto& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// The real timer, with each tick's lateness against the due time it is given taken on the way
// through (on the sample clock's schedule or CLOCK_MONOTONIC's, whichever the timer uses).
class MeasuringTimer final : public TimerService {
  public:
    MeasuringTimer(const SampleClock* clock, std::size_t capacity)
        : timer_(clock), latenessNs_(capacity, 0) {}

    // Window thread.
    unsigned TimeSetEvent(int periodMs, TickFunction tick, void* context) override {
        tick_ = tick;
        context_ = context;
        return timer_.TimeSetEvent(periodMs, Measure, this);
    }
    void TimeKillEvent(unsigned id) override { timer_.TimeKillEvent(id); }
    unsigned CreateOneShot(TickFunction fire, void* context) override {
        return timer_.CreateOneShot(fire, context);
    }
    void ArmOneShot(unsigned id, std::int64_t dueNs) override { timer_.ArmOneShot(id, dueNs); }
    void DestroyOneShot(unsigned id) override { timer_.DestroyOneShot(id); }
    double PeriodScale() const override { return timer_.PeriodScale(); }

    // Window thread: the lateness in µs of the ticks from tick `from` on.
    std::vector<double> LatenessUs(long from) const {
        const long n = std::min<long>(ticks_.load(std::memory_order_acquire),
                                      static_cast<long>(latenessNs_.size()));
        std::vector<double> us;
        for (long i = from; i < n; ++i) us.push_back(latenessNs_[i] / 1000.0);
        return us;
    }
    long ticks() const { return ticks_.load(std::memory_order_acquire); }

  private:
    // Timer thread.
    static void Measure(void* self, std::int64_t dueNs) {
        auto& timer = *static_cast<MeasuringTimer*>(self);
        const std::int64_t lateNs = MonotonicNowNs() - dueNs;
        const long n = timer.ticks_.load(std::memory_order_relaxed);
        if (n < static_cast<long>(timer.latenessNs_.size())) timer.latenessNs_[n] = lateNs;
        timer.tick_(timer.context_, dueNs);
        timer.ticks_.store(n + 1, std::memory_order_release);
    }

    ThreadTimer timer_;
    std::vector<std::int64_t> latenessNs_;  // sized before the run
    TickFunction tick_ = nullptr;
    void* context_ = nullptr;
    std::atomic<long> ticks_{0};
};

// A JACK client of the bench: a MIDI output into "Sorvanta in" (a flood, or one key at a time),
// or two audio inputs from the synthesizer, which find the first loud frame after a strike.
class BenchClient {
  public:
    ~BenchClient() {
        if (client_ != nullptr) jack_client_close(client_);
    }

    std::string OpenKeys(const char* name) {
        if (!OpenClient(name)) return "cannot open a JACK client";
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (out_ == nullptr || jack_activate(client_) != 0) return "cannot make the MIDI output";
        if (jack_connect(client_, jack_port_name(out_), "Sorvanta:Sorvanta in") != 0)
            return "cannot connect to Sorvanta:Sorvanta in";
        return {};
    }
    std::string OpenEars(const char* name) {
        if (!OpenClient(name)) return "cannot open a JACK client";
        left_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        right_ = jack_port_register(client_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (left_ == nullptr || right_ == nullptr || jack_activate(client_) != 0)
            return "cannot make the audio inputs";
        const bool appeared = WaitFor(
            10, [&] { return jack_port_by_name(client_, "Sorvanta audio:right") != nullptr; });
        if (!appeared || jack_connect(client_, "Sorvanta audio:left", jack_port_name(left_)) != 0 ||
            jack_connect(client_, "Sorvanta audio:right", jack_port_name(right_)) != 0)
            return "the synthesizer's ports Sorvanta audio:left and :right did not appear";
        return {};
    }

    jack_client_t* client() const { return client_; }
    void Flood(bool on) { flooding_.store(on, std::memory_order_release); }
    long sent() const { return sent_.load(std::memory_order_acquire); }
    // A note-on (velocity > 0) or its release at `offset` frames into the next cycle; the frame
    // it went out at once Sent().
    void Key(std::uint8_t velocity, jack_nframes_t offset) {
        velocity_ = velocity;
        offset_ = offset;
        keyFrame_.store(0, std::memory_order_relaxed);
        keyWanted_.store(true, std::memory_order_release);
    }
    bool Sent() const { return !keyWanted_.load(std::memory_order_acquire); }
    jack_nframes_t keyFrame() const { return keyFrame_.load(std::memory_order_acquire); }
    // Ears: from `frame` on, the first frame louder than `threshold`; 0 until found.
    void ListenFrom(jack_nframes_t frame) {
        onset_.store(0, std::memory_order_relaxed);
        listenFrom_.store(frame, std::memory_order_release);
    }
    jack_nframes_t onset() const { return onset_.load(std::memory_order_acquire); }
    // Ears: how many frames in a row were quiet, up to the last cycle.
    long quietFrames() const { return quiet_.load(std::memory_order_acquire); }

    static constexpr float kThreshold = 1e-3f;  // -60 dBFS
    static constexpr float kQuiet = 1e-4f;      // -80 dBFS

  private:
    bool OpenClient(const char* name) {
        jack_status_t status{};
        client_ = jack_client_open(name, JackNoStartServer, &status);
        if (client_ == nullptr) return false;
        jack_set_process_callback(client_, Process, this);
        return true;
    }

    // JACK's process thread.
    static int Process(jack_nframes_t frames, void* self) {
        auto& c = *static_cast<BenchClient*>(self);
        const jack_nframes_t start = jack_last_frame_time(c.client_);
        if (c.out_ != nullptr) c.Write(frames, start);
        if (c.left_ != nullptr) c.Read(frames, start);
        return 0;
    }
    void Write(jack_nframes_t frames, jack_nframes_t start) {
        void* out = jack_port_get_buffer(out_, frames);
        jack_midi_clear_buffer(out);
        if (keyWanted_.load(std::memory_order_acquire)) {
            const jack_nframes_t at = std::min(offset_, frames - 1);
            const std::uint8_t bytes[3] = {0x90, 60, velocity_};
            if (jack_midi_event_write(out, at, bytes, 3) == 0) {
                keyFrame_.store(start + at, std::memory_order_relaxed);
                keyWanted_.store(false, std::memory_order_release);
            }
        } else if (flooding_.load(std::memory_order_acquire)) {
            const long sent =
                sent_.load(std::memory_order_relaxed) +
                WriteFloodCycle(out, frames, jack_get_sample_rate(client_), pace_, keys_);
            sent_.store(sent, std::memory_order_release);
        }
    }
    void Read(jack_nframes_t frames, jack_nframes_t start) {
        const auto* left = static_cast<const float*>(jack_port_get_buffer(left_, frames));
        const auto* right = static_cast<const float*>(jack_port_get_buffer(right_, frames));
        const jack_nframes_t from = listenFrom_.load(std::memory_order_acquire);
        long quiet = quiet_.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < frames; ++i) {
            const float level = std::max(std::fabs(left[i]), std::fabs(right[i]));
            quiet = level < kQuiet ? quiet + 1 : 0;
            if (from != 0 && onset_.load(std::memory_order_relaxed) == 0 &&
                static_cast<std::int32_t>(start + i - from) >= 0 && level > kThreshold)
                onset_.store(start + i, std::memory_order_release);
        }
        quiet_.store(quiet, std::memory_order_release);
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* left_ = nullptr;
    jack_port_t* right_ = nullptr;
    FloodKeys keys_;
    FloodPace pace_;
    std::atomic<bool> flooding_{false};
    std::atomic<long> sent_{0};
    std::uint8_t velocity_ = 0;  // set before keyWanted_
    jack_nframes_t offset_ = 0;
    std::atomic<bool> keyWanted_{false};
    std::atomic<jack_nframes_t> keyFrame_{0};
    std::atomic<jack_nframes_t> listenFrom_{0};
    std::atomic<jack_nframes_t> onset_{0};
    std::atomic<long> quiet_{0};
};

// The synthesizer (on JACK: the script hides the desktop's audio) and the port with its input.
void OpenOutput(MidiOut& out, SampleClock* clock, const PlayAlongSink* sink) {
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(MakeSynthBackend(nullptr, clock));
    backends.push_back(MakePortBackendOn(PortApi::kJack, sink));
    if (backends.back() == nullptr) {
        std::fprintf(stderr, "no JACK server: run bench/play_along.sh\n");
        std::exit(1);
    }
    MidiOutOpen(out, std::move(backends));
}

void Row(const char* what, const std::vector<double>& us) {
    std::printf("| %-22s | %6zu | %8.1f | %8.1f | %8.1f | %8.1f |\n", what, us.size(),
                Percentile(us, 0.5), Percentile(us, 0.99), Percentile(us, 0.999),
                us.empty() ? 0 : *std::max_element(us.begin(), us.end()));
}

int Ticks(double seconds) {
    static SampleClock sampleClock;
    MeasuringTimer timer(&sampleClock, static_cast<std::size_t>(2 * seconds * 1000 / 10) + 1000);
    auto engine = std::make_unique<Engine>(timer);
    SetDocumentDefaults(engine->doc);
    engine->doc.meter.set("2");  // 6 / 4 at 500: 20 ms steps
    engine->doc.bpm.set("500");
    const char* slots[] = {"O1/0", "O5/1", "O6/0", "O4/0"};
    for (int i = 0; i < 4; ++i) SlotText(engine->doc, i).set(slots[i]);
    const PlayAlongSink sink = EnginePlayAlongSink(*engine);
    OpenOutput(engine->midi, &sampleClock, &sink);
    BenchClient keys;
    if (const std::string failure = keys.OpenKeys("sorvanta-bench-flood"); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    Sleep(3);  // the SoundFont loads, the sample clock locks
    StartPlayback(*engine, /*arpeggioChecked=*/true);
    Sleep(seconds);
    const long quietEnd = timer.ticks();
    keys.Flood(true);
    const long sentBefore = keys.sent();
    Sleep(seconds);
    keys.Flood(false);
    const long sent = keys.sent() - sentBefore;
    const long floodEnd = timer.ticks();
    SendWindowMessage(*engine, WM_STOPPLAYBACK);

    std::printf(
        "| ticks (20 ms steps)    |  ticks | p50 (us) | p99 (us) | p99.9 us | max (us) |\n");
    std::printf(
        "|------------------------|-------:|---------:|---------:|---------:|---------:|\n");
    const std::vector<double> all = timer.LatenessUs(0);
    Row("no input", {all.begin() + 1, all.begin() + quietEnd});  // tick 0 waits for the clock
    Row("10 000 messages/s in", {all.begin() + quietEnd, all.begin() + floodEnd});
    std::printf("\nflood: %ld events in %.0f s (%.0f a second); the input dropped %u\n", sent,
                seconds, sent / seconds, engine->midi.playAlongDropped.load());
    MidiOutClose(engine->midi);
    return 0;
}

// With `follow`, the loop plays C major silently (velocities 0: every chord note is a release)
// with the keys that follow the chord on, so each key goes through the mapping first; middle C
// is the chord's first tone there, so the same note sounds as without.
int Keys(int count, bool follow) {
    ThreadTimer timer;
    auto engine = std::make_unique<Engine>(timer);
    SetDocumentDefaults(engine->doc);
    for (int p = 0; p < kSlotCount; ++p) SlotText(engine->doc, p).set("O1/0");
    engine->doc.trebleVelocity.set("0");
    engine->doc.bassVelocity.set("0");
    SetKeysFollow(*engine, follow);
    MidiOut& out = engine->midi;
    const PlayAlongSink sink = follow ? EnginePlayAlongSink(*engine) : PlayAlongSink{&out};
    OpenOutput(out, nullptr, &sink);
    BenchClient keys;
    BenchClient ears;
    for (const std::string& failure :
         {keys.OpenKeys("sorvanta-bench-keys"), ears.OpenEars("sorvanta-bench-ears")}) {
        if (!failure.empty()) {
            std::fprintf(stderr, "%s\n", failure.c_str());
            return 1;
        }
    }
    jack_client_t* client = ears.client();
    const jack_nframes_t period = jack_get_buffer_size(client);
    const double rate = jack_get_sample_rate(client);
    jack_latency_range_t playback{};
    if (jack_port_t* port = jack_port_by_name(client, "system:playback_1"))
        jack_port_get_latency_range(port, JackPlaybackLatency, &playback);

    // Wait for the SoundFont: strike until a key sounds.
    const bool ready = WaitFor(20, [&] {
        keys.Key(100, 0);
        WaitFor(1, [&] { return keys.Sent(); });
        ears.ListenFrom(keys.keyFrame());
        const bool heard = WaitFor(0.3, [&] { return ears.onset() != 0; });
        keys.Key(0, 0);
        return heard;
    });
    if (!ready) {
        std::fprintf(stderr, "the synthesizer never sounded\n");
        return 1;
    }
    if (follow) StartPlayback(*engine, /*arpeggioChecked=*/false);
    std::vector<double> ms;
    for (int k = 0; k < count; ++k) {
        // After 250 ms of silence, a strike at a frame that moves through the cycle.
        WaitFor(5, [&] { return ears.quietFrames() > rate / 4; });
        keys.Key(100, static_cast<jack_nframes_t>(k * 37) % period);
        if (!WaitFor(1, [&] { return keys.Sent(); })) continue;
        ears.ListenFrom(keys.keyFrame());
        if (WaitFor(1, [&] { return ears.onset() != 0; }))
            ms.push_back((ears.onset() - keys.keyFrame()) * 1000.0 / rate);
        Sleep(0.1);
        keys.Key(0, 0);
    }
    std::printf(
        "JACK: %.0f Hz, period %u frames (%.2f ms); the playback ports' latency %u-%u "
        "frames (%.2f ms)\n",
        rate, period, period * 1000.0 / rate, playback.min, playback.max,
        playback.max * 1000.0 / rate);
    std::printf("the synthesizer's scheduling latency %.2f ms; the limiter's look-ahead %.2f ms\n",
                kSynthLatencyNs / 1e6, kLimiterDelayFrames * 1000.0 / kSynthSampleRate);
    std::printf(
        "key-to-sound, from the note-on's frame at the input to the first frame above "
        "-60 dBFS at the synthesizer's output, %zu keys of %d:\n"
        "  p50 %.2f ms, p99 %.2f ms, max %.2f ms, min %.2f ms\n",
        ms.size(), count, Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0),
        Percentile(ms, 0.0));
    if (follow) {
        std::printf("the keys followed the chord (middle C sounded %d)\n",
                    KeysFollowNote(*engine, 60));
        SendWindowMessage(*engine, WM_STOPPLAYBACK);
    }
    MidiOutResetAll(out);
    MidiOutClose(out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    double seconds = 10;
    int keys = 50;
    bool follow = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--follow")) follow = true;
        if (i + 1 >= argc) break;
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        if (!std::strcmp(argv[i], "--keys")) keys = std::atoi(argv[i + 1]);
    }
    if (mode == "ticks" && seconds > 0) return Ticks(seconds);
    if (mode == "keys" && keys > 0) return Keys(keys, follow);
    std::fprintf(stderr, "usage: %s ticks [--seconds N] | keys [--keys N] [--follow]\n",
                 argv[0]);
    return 2;
}
