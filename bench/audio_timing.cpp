// The built-in synthesizer's timing and level, measured on its real paths.
//
//   bench-audio_timing play THEME SECONDS
//       Plays THEME in arpeggio mode for SECONDS on the real timer through the live synthesizer
//       (whatever audio output it finds: run it against a PulseAudio null sink and record the
//       sink's monitor, see bench/audio_timing.sh). The ticks follow the synthesizer's sample
//       clock, as in the program; with SORVANTA_BENCH_MONOTONIC=1 they keep CLOCK_MONOTONIC.
//   bench-audio_timing align THEME RECORDING.raw
//       Renders THEME as the WAV export does and aligns each arpeggio step of the recording (raw
//       44.1 kHz stereo s16le) with it: the step's offset is the lag of best correlation within
//       +-15 ms; the deviation is that offset less the median offset. Prints p50, p99 and max.
//   bench-audio_timing play THEME SECONDS GROOVE
//   bench-audio_timing align THEME RECORDING.raw GROOVE
//       The same in block mode with the drum groove GROOVE (data/grooves.txt) on, aligning each
//       drum hit instead of each step: a theme of empty slots leaves the drums alone in the sound.
//   bench-audio_timing loud
//       The 128 General MIDI programs at velocity 127, a four-note chord and the bass, rendered
//       offline through the export's path with and without the limiter: peaks and the piano's
//       level.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_path.h"
#include "audio/sample_clock.h"
#include "export/virtual_playback.h"
#include "export/audio_export.h"
#include "midi/midi_out.h"
#include "midi/synth_out.h"
#include "midi/synth_out_settings.h"
#include "playback/control.h"
#include "playback/drums.h"
#include "playback/grooves.h"
#include "playback/engine.h"
#include "playback/thread_timer.h"
#include "themefile/theme_file.h"

namespace {

constexpr int kRate = 44100;

// The groove named `name` of the installed library in `engine`; false when there is none.
bool ChooseGroove(Engine& engine, GrooveLibrary& library, const std::string& name) {
    std::string error;
    if (!LoadGrooveFile(GrooveFilePath(), library, error) || FindGroove(library, name) < 0) {
        std::fprintf(stderr, "no groove '%s': %s\n", name.c_str(), error.c_str());
        return false;
    }
    engine.grooves = &library;
    return SetDrums(engine, FindGroove(library, name));
}

int Play(const std::string& theme, double seconds, const std::string& groove) {
    static SampleClock sampleClock;
    const bool monotonic = std::getenv("SORVANTA_BENCH_MONOTONIC") != nullptr;
    ThreadTimer timer(monotonic ? nullptr : &sampleClock);
    Engine engine(timer);
    if (!ReadThemeFile(theme, engine.doc)) {
        std::fprintf(stderr, "cannot read %s\n", theme.c_str());
        return 1;
    }
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(MakeSynthBackend(nullptr, &sampleClock));
    MidiOutOpen(engine.midi, std::move(backends));
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the SoundFont loads
    GrooveLibrary library;
    if (!groove.empty() && !ChooseGroove(engine, library, groove)) return 1;
    StartPlayback(engine, groove.empty());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    SampleClockView view;
    const double ppm =
        ReadSampleClock(sampleClock, view) ? (1e9 / view.nsPerFrame / view.nominalHz - 1) * 1e6
                                           : 0;
    std::printf(
        "the synthesizer's loop: sample clock %+.0f ppm from CLOCK_MONOTONIC, %u restarts; ticks "
        "on %s\n",
        ppm, static_cast<unsigned>(view.locks), monotonic ? "CLOCK_MONOTONIC" : "the sample clock");
    StopPlayback(engine);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    MidiOutReset(engine.midi);
    MidiOutClose(engine.midi);
    return 0;
}

// Mono (left + right) / 2 of interleaved 16-bit stereo, from byte `from` on.
std::vector<float> Mono(const std::string& bytes, std::size_t from) {
    std::vector<float> mono;
    for (std::size_t at = from; at + 4 <= bytes.size(); at += 4) {
        auto sample = [&](std::size_t i) {
            return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8);
        };
        mono.push_back((sample(at) + sample(at + 2)) / 65536.0f);
    }
    return mono;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first frame whose level reaches `threshold`.
std::size_t FirstSound(const std::vector<float>& s, float threshold) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) >= threshold) return i;
    }
    return s.size();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

// The recording's rate, which the export renders at too: SORVANTA_BENCH_RATE (the sink's), or
// 44.1 kHz.
int RecordingRate() {
    const char* rate = std::getenv("SORVANTA_BENCH_RATE");
    return rate != nullptr && std::atoi(rate) > 0 ? std::atoi(rate) : kRate;
}

// The frames at which the drums strike in `passes` passes of `groove` over `theme`, as the export
// renders them.
std::vector<long> DrumFrames(const std::string& theme, const std::string& groove, int passes) {
    VirtualPlayback run;
    GrooveLibrary library;
    std::vector<long> frames;
    if (!LoadTheme(run, theme) || !ChooseGroove(run.engine, library, groove)) return frames;
    StartVirtualPlayback(run, false);
    PlayTicks(run, TicksToPlay(run, passes), [&](long long, std::span<const StreamMessage> group) {
        for (const StreamMessage& m : group) {
            if (m.status == 0x99 && m.data2 > 0)
                frames.push_back(m.dueNs * RecordingRate() / 1'000'000'000);
        }
        return true;
    });
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

int Align(const std::string& theme, const std::string& recordingPath, const std::string& groove) {
    const int rate = RecordingRate();
    const std::vector<float> live = Mono(ReadAll(recordingPath), 0);
    VirtualPlayback run;
    if (!LoadTheme(run, theme)) return 1;
    GrooveLibrary library;
    if (!groove.empty() && !ChooseGroove(run.engine, library, groove)) return 1;
    StartVirtualPlayback(run, groove.empty());
    const int period = TickPeriodMs(run);
    const long long perPass = TicksPerPass(run);
    const int passes = static_cast<int>(live.size() / rate * 1000 / (period * perPass)) + 1;
    std::string error;
    auto synth = MakeOfflineSynth(&error, rate);
    const std::string wavPath = "/tmp/sorvanta-bench-align.wav";
    if (!synth || !WriteAudioFile(run, passes, *synth, AudioFormat::Wav, rate, "bench", wavPath, error)) {
        std::fprintf(stderr, "export: %s\n", error.c_str());
        return 1;
    }
    // The samples start after the "data" chunk's header.
    const std::string wav = ReadAll(wavPath);
    const std::size_t data = wav.find("data");
    const std::vector<float> exported = Mono(wav, data == std::string::npos ? wav.size() : data + 8);
    std::remove(wavPath.c_str());

    // Coarse: where the first sound starts in each.
    const long offset = static_cast<long>(FirstSound(live, 0.003f)) -
                        static_cast<long>(FirstSound(exported, 0.003f));
    const int window = 1024;
    const int lead = 64;
    int unmatched = 0;
    const int maxLag = rate * 15 / 1000;
    std::vector<double> ticks;
    std::vector<double> lags;
    // The onsets aligned: each arpeggio step, or each drum hit.
    const std::vector<long> drums = groove.empty() ? std::vector<long>() : DrumFrames(theme, groove, passes);
    for (long long tick = 0;; ++tick) {
        if (!groove.empty() && tick >= static_cast<long long>(drums.size())) break;
        // The export's file starts at the first tick, one period after Play.
        const long onset = groove.empty() ? static_cast<long>(tick * period * rate / 1000)
                                          : drums[static_cast<std::size_t>(tick)] -
                                                static_cast<long>(period * rate / 1000);
        const long at = onset - lead;
        if (at < 0) continue;
        if (at + window >= static_cast<long>(exported.size())) break;
        if (at + offset + window + maxLag >= static_cast<long>(live.size())) break;
        double energy = 0;
        for (int i = 0; i < window; ++i) energy += exported[at + i] * exported[at + i];
        if (energy < 1e-6) continue;  // a step that strikes nothing
        // The same synthesizer renders the same notes sample for sample, so at the right lag the
        // windows match almost exactly (correlation near 1); a pitch period away they do not. Below
        // 0.95 the window holds a note that sounds on another block than in the export (the
        // slot's low note rings under every step), and the lag found is not the step's own.
        double best = -1;
        int bestLag = 0;
        for (int lag = -maxLag; lag <= maxLag; ++lag) {
            const long from = at + offset + lag;
            if (from < 0) continue;
            double dot = 0;
            double power = 0;
            for (int i = 0; i < window; ++i) {
                dot += exported[at + i] * live[from + i];
                power += live[from + i] * live[from + i];
            }
            const double score = dot / std::sqrt(energy * power + 1e-20);
            if (score > best) {
                best = score;
                bestLag = lag;
            }
        }
        if (best < 0.95) {  // no lag makes them the same: not counted, but said
            ++unmatched;
            if (std::getenv("SORVANTA_BENCH_LAGS"))
                std::fprintf(stderr, "%lld unmatched %.2f\n", tick, best);
            continue;
        }
        ticks.push_back(onset / (period * rate / 1000.0));  // in periods, for the rate below
        lags.push_back(bestLag);
        if (std::getenv("SORVANTA_BENCH_LAGS"))
            std::fprintf(stderr, "%lld %d %.3f\n", tick, bestLag, best);
    }
    if (lags.size() < 2) {
        std::fprintf(stderr, "no steps found\n");
        return 1;
    }
    // Against one offset (the median), and against an offset and a rate fitted by least squares:
    // the sound server's sample clock and CLOCK_MONOTONIC need not run at quite the same speed.
    const double median = Percentile(lags, 0.5);
    // Least squares, then once more without the steps more than 3 ms off the first line (a
    // correlation caught on a neighbouring note would otherwise tilt it).
    double slope = 0;
    double mt = 0;
    double ml = 0;
    std::vector<bool> use(lags.size(), true);
    for (int round = 0; round < 2; ++round) {
        double n = 0;
        mt = ml = 0;
        for (std::size_t i = 0; i < lags.size(); ++i) {
            if (!use[i]) continue;
            mt += ticks[i];
            ml += lags[i];
            ++n;
        }
        mt /= n;
        ml /= n;
        double stl = 0, stt = 0;
        for (std::size_t i = 0; i < lags.size(); ++i) {
            if (!use[i]) continue;
            stl += (ticks[i] - mt) * (lags[i] - ml);
            stt += (ticks[i] - mt) * (ticks[i] - mt);
        }
        slope = stt > 0 ? stl / stt : 0;  // frames per tick
        for (std::size_t i = 0; i < lags.size(); ++i) {
            use[i] = std::abs(lags[i] - (ml + slope * (ticks[i] - mt))) < 0.003 * rate;
        }
    }
    std::vector<double> plain;
    std::vector<double> fitted;
    for (std::size_t i = 0; i < lags.size(); ++i) {
        plain.push_back(std::abs(lags[i] - median) * 1000.0 / rate);
        fitted.push_back(std::abs(lags[i] - (ml + slope * (ticks[i] - mt))) * 1000.0 / rate);
    }
    std::printf(
        "steps %zu matched, %d unmatched (period %d ms), offset %ld frames + median lag %.0f\n",
        lags.size(), unmatched, period, offset, median);
    std::printf("deviation, one offset:        p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                Percentile(plain, 0.5), Percentile(plain, 0.99), Percentile(plain, 1.0));
    std::printf(
        "deviation, offset and rate:   p50 %.2f ms, p99 %.2f ms, max %.2f ms "
        "(the server's clock %+.0f ppm from CLOCK_MONOTONIC)\n",
        Percentile(fitted, 0.5), Percentile(fitted, 0.99), Percentile(fitted, 1.0),
        slope / (period * rate / 1000.0) * 1e6);
    return 0;
}

// The rendering thread.
void ApplyOffline(void* synth, const TimedMessage& m) {
    static_cast<OfflineSynth*>(synth)->Apply(m);
}
void RenderOffline(void* synth, int frames, float* left, float* right) {
    static_cast<OfflineSynth*>(synth)->RenderFloat(frames, left, right);
}

struct Level {
    float peak = 0;
    long fullScale = 0;  // samples at or above full scale
    double sumSquares = 0;
    long samples = 0;
};

// Two seconds of the loud chord on `program`, through the audio path, limited or not.
Level LoudChord(int program, bool limited) {
    std::string error;
    auto synth = MakeOfflineSynth(&error);
    if (!synth) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    auto path = std::make_unique<AudioPath>();
    AudioPathInit(*path, SynthSink{ApplyOffline, RenderOffline, synth.get()}, kRate, 0);
    auto push = [&](std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
        QueuePush(path->queue, TimedMessage{0, MessageKind::Short, status, d1, d2});
    };
    push(0xC0, static_cast<std::uint8_t>(program), 0);
    push(0xC1, static_cast<std::uint8_t>(program), 0);
    push(0x91, 48, 127);
    for (const int note : {60, 64, 67, 71}) push(0x90, static_cast<std::uint8_t>(note), 127);
    Level level;
    float left[kSynthPeriodFrames];
    float right[kSynthPeriodFrames];
    for (int done = 0; done < 2 * kRate; done += kSynthPeriodFrames) {
        std::fill(std::begin(left), std::end(left), 0.0f);
        std::fill(std::begin(right), std::end(right), 0.0f);
        if (limited) {
            AudioPathCallback(*path, 1'000'000'000LL + done * 1'000'000'000LL / kRate,
                              kSynthPeriodFrames, left, right);
        } else {
            while (const TimedMessage* m = QueuePeek(path->queue)) {
                synth->Apply(*m);
                QueuePop(path->queue);
            }
            synth->RenderFloat(kSynthPeriodFrames, left, right);
        }
        for (int i = 0; i < kSynthPeriodFrames; ++i) {
            for (const float s : {left[i], right[i]}) {
                const float q = std::min(std::abs(std::round(s * 32767.0f)), 32767.0f) / 32767.0f;
                level.peak = std::max(level.peak, q);
                if (q >= 1.0f) ++level.fullScale;
                level.sumSquares += static_cast<double>(s) * s;
                ++level.samples;
            }
        }
    }
    return level;
}

double Db(double x) {
    return 20 * std::log10(std::max(x, 1e-9));
}

int Loud() {
    int clippedRaw = 0;
    int clippedLimited = 0;
    float worst = 0;
    for (int program = 0; program < 128; ++program) {
        const Level raw = LoudChord(program, false);
        const Level limited = LoudChord(program, true);
        if (raw.fullScale > 0) {
            ++clippedRaw;
            std::printf(
                "program %d reaches full scale in %ld samples without the limiter; with it "
                "it peaks at %.2f dBFS\n",
                program, raw.fullScale, Db(limited.peak));
        }
        if (limited.fullScale > 0) ++clippedLimited;
        worst = std::max(worst, limited.peak);
        if (program == 0) {
            std::printf(
                "piano: peak %.2f dBFS raw, %.2f dBFS limited; RMS %.2f dB raw, %.2f dB "
                "limited\n",
                Db(raw.peak), Db(limited.peak), Db(std::sqrt(raw.sumSquares / raw.samples)),
                Db(std::sqrt(limited.sumSquares / limited.samples)));
        }
    }
    std::printf(
        "programs reaching full scale: %d raw, %d limited; highest limited peak %.2f dBFS\n",
        clippedRaw, clippedLimited, Db(worst));
    return clippedLimited == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string groove = argc == 5 ? argv[4] : "";
    if (mode == "play" && (argc == 4 || argc == 5)) return Play(argv[2], std::atof(argv[3]), groove);
    if (mode == "align" && (argc == 4 || argc == 5)) return Align(argv[2], argv[3], groove);
    if (mode == "loud") return Loud();
    std::fputs("usage: bench-audio_timing play THEME SECONDS [GROOVE] | align THEME RAW [GROOVE] | loud\n",
               stderr);
    return 2;
}
