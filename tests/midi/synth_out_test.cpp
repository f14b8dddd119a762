// The built-in synthesizer, heard through its offline rendering: the right pitches, a level with
// headroom, the release, and the live synthesizer's one line when there is nowhere to play.
#include "midi/synth_out.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "midi/jack_server.h"

// Writes to the environment from any thread but the test's own. glibc may move the environment
// while it writes, so a thread reading it at that moment (every sound library does as it
// connects) can crash: the synthesizer's threads must never write it.
namespace {
const std::thread::id g_testThread = std::this_thread::get_id();
std::atomic<int> g_environmentWritesOffTheTestThread{0};
}  // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) {
    using Setenv = int (*)(const char*, const char*, int);
    static const auto real = reinterpret_cast<Setenv>(dlsym(RTLD_NEXT, "setenv"));
    if (std::this_thread::get_id() != g_testThread) ++g_environmentWritesOffTheTestThread;
    return real(name, value, overwrite);
}

namespace {

constexpr int kRate = 44100;

// Mono samples (left + right) of `seconds` rendered from `synth`.
std::vector<double> RenderMono(OfflineSynth& synth, double seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<std::int16_t> stereo(2 * static_cast<std::size_t>(frames));
    synth.Render(frames, stereo.data());
    std::vector<double> mono(frames);
    for (int i = 0; i < frames; ++i) mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0;
    return mono;
}

// Magnitude of one frequency over Hann-windowed samples (Goertzel).
double Magnitude(const std::vector<double>& samples, double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate;
    const double coefficient = 2 * std::cos(w);
    const std::size_t n = samples.size();
    double s1 = 0;
    double s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        const double s0 = samples[i] * hann + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - coefficient * s1 * s2);
}

double Rms(const std::vector<double>& samples) {
    double sum = 0;
    for (const double s : samples) sum += s * s;
    return std::sqrt(sum / samples.size());
}

double Hz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

std::unique_ptr<OfflineSynth> MakeSynth() {
    std::string error;
    auto synth = MakeOfflineSynth(&error);
    EXPECT_NE(synth, nullptr) << error;
    return synth;
}

// The first chord of a theme in C major, and the same chord in minor: each sounds at the
// fundamentals of its own three notes, far above the semitones between them.
TEST(OfflineSynth, AChordSoundsAtTheFundamentalsOfItsNotes) {
    struct Case {
        const char* name;
        std::vector<int> notes;
        std::vector<int> silent;
    };
    const Case cases[] = {
        {"C major", {60, 64, 67}, {61, 63, 66}},
        {"C minor", {60, 63, 67}, {61, 64, 66}},
    };
    for (const Case& c : cases) {
        auto synth = MakeSynth();
        ASSERT_NE(synth, nullptr);
        synth->Send(0xC0, 0, 0);  // piano
        for (const int note : c.notes) synth->Send(0x90, static_cast<std::uint8_t>(note), 100);
        RenderMono(*synth, 0.05);  // past the attack
        const std::vector<double> held = RenderMono(*synth, 1.0);

        double loudestSilent = 0;
        for (const int note : c.silent)
            loudestSilent = std::max(loudestSilent, Magnitude(held, Hz(note)));
        for (const int note : c.notes) {
            EXPECT_GT(Magnitude(held, Hz(note)), 10 * loudestSilent)
                << c.name << ": note " << note << " (" << Hz(note) << " Hz)";
        }
    }
}

// The loudest block chord of the default theme (four notes and the bass at velocity 127, piano)
// peaks near -6 dBFS and never reaches full scale.
TEST(OfflineSynth, ALoudBlockChordPeaksNearMinusSixDecibels) {
    auto synth = MakeSynth();
    ASSERT_NE(synth, nullptr);
    synth->Send(0xC0, 0, 0);
    synth->Send(0xC1, 0, 0);
    synth->Send(0x91, 48, 127);
    for (const int note : {60, 64, 67, 71}) synth->Send(0x90, static_cast<std::uint8_t>(note), 127);
    std::vector<std::int16_t> stereo(2 * 2 * kRate);
    synth->Render(2 * kRate, stereo.data());

    int peak = 0;
    for (const std::int16_t s : stereo) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LT(peak, 32767);
    const double dbfs = 20 * std::log10(peak / 32768.0);
    EXPECT_GT(dbfs, -8.0);
    EXPECT_LT(dbfs, -4.0);
}

// An organ holds its chord at full level until the note-ons of velocity 0, then falls silent
// (the reverb's tail included) within a second and a half.
TEST(OfflineSynth, AHeldChordSustainsUntilReleasedByVelocityZero) {
    auto synth = MakeSynth();
    ASSERT_NE(synth, nullptr);
    synth->Send(0xC0, 19, 0);  // church organ
    for (const int note : {60, 64, 67}) synth->Send(0x90, static_cast<std::uint8_t>(note), 100);
    const double early = Rms(RenderMono(*synth, 0.3));
    const double late = Rms(RenderMono(*synth, 0.7));
    for (const int note : {60, 64, 67}) synth->Send(0x90, static_cast<std::uint8_t>(note), 0);
    RenderMono(*synth, 1.5);
    const double after = Rms(RenderMono(*synth, 0.3));

    EXPECT_GT(late, 0.5 * early);   // still sounding after a second
    EXPECT_LT(after, 0.01 * late);  // 40 dB down after the release
}

// Points the PulseAudio and ALSA clients of this process at nothing, so that neither finds a
// device even on a desktop.
void HideDesktopAudio() {
    const std::string emptyConfig = std::string(SORVANTA_BINARY_DIR) + "/no-alsa-devices.conf";
    if (std::FILE* file = std::fopen(emptyConfig.c_str(), "w")) std::fclose(file);
    setenv("PULSE_SERVER", "unix:/nonexistent/sorvanta-test", 1);
    setenv("ALSA_CONFIG_PATH", emptyConfig.c_str(), 1);
}

// With nowhere to play (no PulseAudio server, no ALSA device, no JACK server) the live
// synthesizer stays silent and says so in exactly one line, naming what to start; none of the
// sound libraries' own complaints get through. Trying each output writes nothing to the
// environment.
TEST(LiveSynth, WithoutAnAudioDeviceSaysSoInOneLine) {
    HideDesktopAudio();
    setenv("JACK_DEFAULT_SERVER", "sorvanta-no-such-server", 1);

    testing::internal::CaptureStderr();
    {
        auto synth = MakeSynthBackend();
        ASSERT_NE(synth, nullptr);
        synth->Send(0xC0, 5, 0);  // before or after the failed start: either way harmless
        synth->Send(0x90, 60, 100);
        synth->SilenceAll();
    }  // waits for the loader thread
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no audio output"), std::string::npos) << said;
    EXPECT_NE(said.find("PulseAudio or PipeWire"), std::string::npos) << said;
    EXPECT_EQ(g_environmentWritesOffTheTestThread.load(), 0);
}

// A JACK client that records what reaches its two audio inputs, from activation on.
class AudioRecorder {
  public:
    static constexpr int kCapacity = 30 * kRate;

    AudioRecorder() : samples_(kCapacity) {}
    ~AudioRecorder() {
        if (client_ != nullptr) jack_client_close(client_);
    }

    // Empty when it records `source`:left and `source`:right, otherwise why not.
    std::string Open(const std::string& source) {
        jack_status_t status{};
        client_ = jack_client_open("sorvanta-test-recorder", JackNoStartServer, &status);
        if (client_ == nullptr) return "cannot open the recording JACK client";
        if (jack_get_sample_rate(client_) != kRate) return "the server runs at another rate";
        left_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        right_ = jack_port_register(client_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (left_ == nullptr || right_ == nullptr) return "cannot register the inputs";
        jack_set_process_callback(client_, Process, this);
        if (jack_activate(client_) != 0) return "cannot activate the recording client";
        const std::string from[2] = {source + ":left", source + ":right"};
        for (int i = 0; i < 200 && jack_port_by_name(client_, from[1].c_str()) == nullptr; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (jack_connect(client_, from[0].c_str(), jack_port_name(left_)) != 0 ||
            jack_connect(client_, from[1].c_str(), jack_port_name(right_)) != 0) {
            return "the synthesizer's ports " + from[0] + " and " + from[1] + " did not appear";
        }
        return {};
    }

    int frames() const { return frames_.load(std::memory_order_acquire); }

    // RMS of the recording from `start` seconds after frame `mark`, for `length` seconds.
    double Rms(int mark, double start, double length) const {
        const int from = mark + static_cast<int>(start * kRate);
        const int to = std::min(frames(), from + static_cast<int>(length * kRate));
        if (to <= from) return 0;
        return ::Rms({samples_.begin() + from, samples_.begin() + to});
    }

  private:
    // JACK's process thread.
    static int Process(jack_nframes_t n, void* self) {
        auto& recorder = *static_cast<AudioRecorder*>(self);
        const auto* left = static_cast<const float*>(jack_port_get_buffer(recorder.left_, n));
        const auto* right = static_cast<const float*>(jack_port_get_buffer(recorder.right_, n));
        const int at = recorder.frames_.load(std::memory_order_relaxed);
        const int count = std::min<int>(static_cast<int>(n), kCapacity - at);
        for (int i = 0; i < count; ++i) recorder.samples_[at + i] = 0.5 * (left[i] + right[i]);
        recorder.frames_.store(at + count, std::memory_order_release);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* left_ = nullptr;
    jack_port_t* right_ = nullptr;
    std::vector<double> samples_;
    std::atomic<int> frames_{0};
};

void Wait(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// How much of a held note 60 on channel 1 is left after two seconds: an organ holds (about
// 0.9), the piano, every channel's program until a program change, fades (about 0.13).
double HoldRatio(MidiBackend& synth, const AudioRecorder& recorder) {
    const int mark = recorder.frames();
    synth.Send(0x90, 60, 100);
    Wait(2.1);
    synth.Send(0x90, 60, 0);
    return recorder.Rms(mark, 1.6, 0.4) / recorder.Rms(mark, 0.1, 0.4);
}

// The live synthesizer on a JACK server, where there is no desktop audio: it is made at once and
// loads on its own; the last program change sent before it was ready is in force once it is;
// silencing cuts what sounds and keeps that program.
TEST(LiveSynth, PlaysOnJackWithTheProgramsSentBeforeItWasReady) {
#if defined(__SANITIZE_THREAD__)
    // The recorder reads the port buffers the synthesizer's JACK client wrote; the two are
    // ordered by the JACK graph's own wake-ups inside the uninstrumented client library, which
    // ThreadSanitizer cannot see, so it reports every cycle as a race. The normal and
    // AddressSanitizer runs keep the test; the audio path is checked under ThreadSanitizer with
    // its hand-driven callback.
    GTEST_SKIP() << "not under ThreadSanitizer";
#endif
    HideDesktopAudio();
    JackServer server;
    const std::string failure = server.Start("synth");
    ASSERT_EQ(failure, "") << "this test needs jackd (package jackd2)";

    auto synth = MakeSynthBackend();
    ASSERT_NE(synth, nullptr);
    synth->Send(0xC0, 5, 0);   // at once: the SoundFont cannot be in yet
    synth->Send(0xC0, 19, 0);  // the later one counts: church organ

    AudioRecorder recorder;
    ASSERT_EQ(recorder.Open("Sorvanta audio"),
              "");  // its own client: the MIDI port keeps "Sorvanta"

    // Ready when a note on channel 2 (still the piano) is heard.
    bool heard = false;
    for (int attempt = 0; attempt < 100 && !heard; ++attempt) {
        const int mark = recorder.frames();
        synth->Send(0x91, 72, 100);
        Wait(0.1);
        synth->Send(0x91, 72, 0);
        heard = recorder.Rms(mark, 0, 0.1) > 1e-3;
    }
    ASSERT_TRUE(heard) << "the synthesizer never sounded";
    Wait(1.5);  // the probe dies away

    EXPECT_GT(HoldRatio(*synth, recorder), 0.6) << "the organ did not take effect";

    const int mark = recorder.frames();
    for (const int note : {60, 64, 67}) synth->Send(0x90, static_cast<std::uint8_t>(note), 100);
    Wait(0.5);
    synth->SilenceAll();
    Wait(0.8);
    EXPECT_LT(recorder.Rms(recorder.frames() - kRate / 5, 0, 0.2),
              0.03 * recorder.Rms(mark, 0.2, 0.3));
    for (const int note : {60, 64, 67}) synth->Send(0x90, static_cast<std::uint8_t>(note), 0);

    EXPECT_GT(HoldRatio(*synth, recorder), 0.6) << "silencing lost the program";
}

}  // namespace
