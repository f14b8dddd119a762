// The MIDI port's events on JACK's frames: a 4/4 block theme at 300 BPM (a bass strike every
// 400 ms) played on the real timer, its ticks on the port's JACK clock, and a JACK client of the
// bench listening to the port. Run by bench/jack_frames.sh on a dummy server of its own.
//
//   bench-jack_frames SECONDS
//       Prints the number of bass strikes, the period fitted to their frames (least squares)
//       against 400 ms, and each strike's deviation from the fitted grid in frames (p50, p99,
//       max), and from the nominal grid (the first strike + k x 0.4 s x rate).
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "midi/midi_out.h"
#include "midi/port_options.h"
#include "midi/port_out_api.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/thread_timer.h"
#include "themefile/theme_file.h"

namespace {

// C major, 4/4 at 300 BPM, block chords, one chord in every slot.
constexpr const char* kTheme =
    "0\r\n8\r\n300\r\n0\r\n32\r\n0\r\n"
    "O1/0\r\nO6/0\r\nO4/0\r\nO5/0\r\nO1/0\r\nO6/0\r\nO4/0\r\nO5/0\r\n"
    "O1/0\r\nO6/0\r\nO4/0\r\nO5/0\r\nO1/0\r\nO6/0\r\nO4/0\r\nO5/0\r\n"
    "60\r\n100\r\n90";

// Listens to the port "Sorvanta:Sorvanta" and keeps the JACK frame of every bass strike.
class Listener {
  public:
    bool Open() {
        jack_status_t status{};
        client_ = jack_client_open("sorvanta-bench-listener", JackNoStartServer, &status);
        if (client_ == nullptr) return false;
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (port_ == nullptr) return false;
        frames_.assign(1 << 16, 0);
        jack_set_process_callback(client_, Process, this);
        if (jack_activate(client_) != 0) return false;
        return jack_connect(client_, "Sorvanta:Sorvanta", jack_port_name(port_)) == 0;
    }
    ~Listener() {
        if (client_ != nullptr) jack_client_close(client_);
    }
    double Rate() const { return jack_get_sample_rate(client_); }
    std::vector<std::int64_t> Strikes() const {
        const std::size_t n = count_.load(std::memory_order_acquire);
        return {frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(n)};
    }

  private:
    static int Process(jack_nframes_t frames, void* self) {
        auto& l = *static_cast<Listener*>(self);
        void* buffer = jack_port_get_buffer(l.port_, frames);
        const jack_nframes_t first = jack_last_frame_time(l.client_);
        for (jack_nframes_t e = 0; e < jack_midi_get_event_count(buffer); ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, e) != 0 || event.size < 3) continue;
            if (event.buffer[0] != 0x91 || event.buffer[2] == 0) continue;  // bass strikes only
            const std::size_t n = l.count_.load(std::memory_order_relaxed);
            if (n >= l.frames_.size()) continue;
            l.frames_[n] = static_cast<std::int64_t>(first) + event.time;
            l.count_.store(n + 1, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::vector<std::int64_t> frames_;
    std::atomic<std::size_t> count_{0};
};

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())) - 1);
    return values[std::min(i, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    static SampleClock jackClock;
    ThreadTimer timer(nullptr, &jackClock);
    Engine engine(timer);
    engine.doc = ReadThemeText(kTheme);
    std::vector<std::unique_ptr<MidiBackend>> backends;
    PortOptions options;
    options.jackClock = &jackClock;
    auto port = MakePortBackendOn(PortApi::kJack, nullptr, options);
    if (!port) {
        std::fputs("no JACK server (JACK_DEFAULT_SERVER)\n", stderr);
        return 1;
    }
    backends.push_back(std::move(port));
    MidiOutOpen(engine.midi, std::move(backends));
    Listener listener;
    if (!listener.Open()) {
        std::fputs("the listening client could not connect\n", stderr);
        return 1;
    }
    // The port's loop over JACK's cycles settles, as it has when a user first plays.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    StartPlayback(engine, false);
    // How often the port's loop started afresh while it played (each moves the ticks' frames).
    int restarts = 0;
    std::uint32_t locks = jackClock.locks.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::uint32_t now = jackClock.locks.load();
        if (now != locks) ++restarts;
        locks = now;
    }
    StopPlayback(engine);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    MidiOutClose(engine.midi);

    const std::vector<std::int64_t> strikes = listener.Strikes();
    const double rate = listener.Rate();
    if (strikes.size() < 10) {
        std::fprintf(stderr, "only %zu strikes\n", strikes.size());
        return 1;
    }
    // Least squares of frame against strike number.
    const auto n = static_cast<double>(strikes.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < strikes.size(); ++k) {
        const double x = static_cast<double>(k);
        const auto y = static_cast<double>(strikes[k] - strikes[0]);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    const double nominal = 0.4 * rate;
    std::vector<double> fitted, onGrid;
    for (std::size_t k = 0; k < strikes.size(); ++k) {
        const auto y = static_cast<double>(strikes[k] - strikes[0]);
        fitted.push_back(std::fabs(y - (intercept + slope * static_cast<double>(k))));
        onGrid.push_back(std::fabs(y - nominal * static_cast<double>(k)));
    }
    if (std::getenv("SORVANTA_BENCH_INTERVALS") != nullptr) {
        for (std::size_t k = 1; k < strikes.size(); ++k)
            std::printf("%lld(%lld) ", static_cast<long long>(strikes[k] - strikes[k - 1]),
                        static_cast<long long>(strikes[k] % 64));
        std::printf("\n");
    }
    std::printf("rate %.0f Hz, %zu bass strikes over %.0f s, the port's loop started afresh %d times\n",
                rate, strikes.size(), seconds, restarts);
    std::printf("fitted period %.6f ms (%+.2f ppm against 400 ms; %.3f frames, nominal %.0f)\n",
                slope / rate * 1e3, (slope / nominal - 1) * 1e6, slope, nominal);
    std::printf("off the fitted grid: p50 %.2f  p99 %.2f  max %.2f frames\n",
                Percentile(fitted, 0.5), Percentile(fitted, 0.99), Percentile(fitted, 1));
    std::printf("off the nominal grid: p50 %.0f  p99 %.0f  max %.0f frames\n",
                Percentile(onGrid, 0.5), Percentile(onGrid, 0.99), Percentile(onGrid, 1));
    return 0;
}
