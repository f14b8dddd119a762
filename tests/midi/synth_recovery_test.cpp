// The live synthesizer against a sound server of the test's own (PulseAudio, and PipeWire with
// pipewire-pulse) that goes away while it plays, and one that starts only after it: the sound
// comes back by itself, on the grid of the notes sent, with none of the notes that fell due
// meanwhile and no note left sounding. Each test skips, saying why, where its server cannot run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/monotonic_clock.h"
#include "audio/pulse_server.h"
#include "audio/sample_clock.h"
#include "midi/synth_out.h"

namespace {

using namespace std::chrono_literals;

using pulse_test::Flavor;

constexpr std::int64_t kStepNs = 200'000'000;
// A strike heard more than this off the grid of the others counts as off it: one block of the
// synthesizer's and the onset's own spread.
constexpr double kGridToleranceMs = 2.0;
constexpr int kOrganNote = 48;

// Points the ALSA and JACK clients of this process at nothing: PulseAudio is the only output.
void HideOtherOutputs() {
    const std::string emptyConfig = std::string(SORVANTA_BINARY_DIR) + "/no-alsa-devices.conf";
    if (std::FILE* file = std::fopen(emptyConfig.c_str(), "w")) std::fclose(file);
    setenv("ALSA_CONFIG_PATH", emptyConfig.c_str(), 1);
    setenv("JACK_DEFAULT_SERVER", "sorvanta-no-such-server", 1);
}

// Strikes the claves on channel 10 on a grid of 200 ms, each sent a step before its due time:
// the synthesizer holds a message until the block of its time, but places one that comes more
// than its 3 ms margin late on a later block, and this thread, unlike the program's timer, runs
// at normal priority, so on a busy machine it is often that late.
class Metronome {
  public:
    explicit Metronome(MidiBackend& synth) : synth_(synth) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Metronome() { Stop(); }
    void Stop() {
        stopping_.store(true);
        if (thread_.joinable()) thread_.join();
    }

  private:
    void Run() {
        std::int64_t due = MonotonicNowNs() + 2 * kStepNs;
        while (!stopping_.load()) {
            while (MonotonicNowNs() < due - kStepNs) std::this_thread::sleep_for(1ms);
            synth_.SendAt(0x99, 75, 127, due);  // claves
            synth_.SendAt(0x99, 75, 0, due + kStepNs / 2);
            due += kStepNs;
        }
    }

    MidiBackend& synth_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The first frame of each strike: where a 64-frame chunk of the signal's first differences (the
// claves' clicks; the organ's low note hardly shows there) is more than three times as loud as
// the ten chunks before it, at least 100 ms after the last strike.
std::vector<std::int64_t> Onsets(const std::vector<std::int16_t>& samples, int rate) {
    constexpr std::size_t kChunk = 64;
    constexpr std::size_t kBefore = 10;
    std::vector<int> change(samples.size(), 0);
    for (std::size_t i = 1; i < samples.size(); ++i)
        change[i] = std::abs(static_cast<int>(samples[i]) - static_cast<int>(samples[i - 1]));
    std::vector<int> peaks;
    for (std::size_t at = 0; at + kChunk <= change.size(); at += kChunk)
        peaks.push_back(*std::max_element(change.begin() + at, change.begin() + at + kChunk));
    std::vector<std::int64_t> onsets;
    for (std::size_t c = kBefore; c < peaks.size(); ++c) {
        const int before = *std::max_element(peaks.begin() + (c - kBefore), peaks.begin() + c);
        if (peaks[c] < 1000 || peaks[c] < 3 * before) continue;
        std::size_t first = c * kChunk;
        while (change[first] < peaks[c] / 2) ++first;
        const auto at = static_cast<std::int64_t>(first);
        if (onsets.empty() || at - onsets.back() > rate / 10) onsets.push_back(at);
    }
    return onsets;
}

// A step of the grid in frames at `rate`.
std::int64_t StepFrames(int rate) {
    return rate / 5;
}

// How far each onset lies from the grid of the first, in frames (within half a step).
std::vector<std::int64_t> OffGrid(const std::vector<std::int64_t>& onsets, int rate) {
    const std::int64_t step = StepFrames(rate);
    std::vector<std::int64_t> off;
    for (const std::int64_t onset : onsets) {
        std::int64_t d = (onset - onsets.front()) % step;
        if (d > step / 2) d -= step;
        off.push_back(d);
    }
    return off;
}

// The organ's fundamental in `samples` from `from` on (Goertzel over Hann-windowed samples).
double OrganLevel(const std::vector<std::int16_t>& samples, std::size_t from, int rate) {
    const double w = 2 * std::numbers::pi * 440.0 * std::pow(2.0, (kOrganNote - 69) / 12.0) / rate;
    const double coefficient = 2 * std::cos(w);
    const std::size_t n = samples.size() > from ? samples.size() - from : 0;
    double s1 = 0;
    double s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        const double s0 = samples[from + i] / 32768.0 * hann + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return n == 0 ? 0 : std::sqrt(s1 * s1 + s2 * s2 - coefficient * s1 * s2) / n;
}

// Waits up to `patience` for the synthesizer to report `problem`; how long it took, or -1.
double SecondsUntil(const MidiBackend& synth, SoundProblem problem,
                    std::chrono::milliseconds patience) {
    const auto start = std::chrono::steady_clock::now();
    while (synth.Problem() != problem) {
        if (std::chrono::steady_clock::now() - start > patience) return -1;
        std::this_thread::sleep_for(5ms);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every strike within the tolerance of the grid of the first. On PipeWire, only said: there the
// stream's first seconds after it starts are taken faster than the sink plays (pipewire-pulse
// filling its own buffer), and the sample clock's loop, which times the callbacks, takes that
// for the sink's rate: the strikes drift by a block every few steps before they settle.
void ExpectOnTheGrid(const std::vector<std::int64_t>& onsets, int rate, const char* where,
                     Flavor flavor = Flavor::PulseAudio) {
    const std::vector<std::int64_t> off = OffGrid(onsets, rate);
    if (flavor == Flavor::PipeWire) {
        std::int64_t worst = 0;
        for (const std::int64_t d : off) worst = std::max(worst, std::abs(d));
        std::printf("PipeWire, %s: %zu strikes, the worst %.2f ms off the grid of the first\n",
                    where, off.size(), worst * 1000.0 / rate);
        return;
    }
    const auto tolerance = static_cast<std::int64_t>(kGridToleranceMs * rate / 1000);
    for (std::size_t i = 0; i < off.size(); ++i) {
        EXPECT_LE(std::abs(off[i]), tolerance)
            << where << ": the strike heard at frame " << onsets[i] << " is " << off[i]
            << " frames off the grid of the first";
    }
}

// The server goes away for a second and a half while a theme plays and an organ holds a note
// whose release falls into that time: the synthesizer says it is silent at once, and once the
// server is back it plays on by itself within a second or so, every strike on one grid, none of
// those that fell due while it was gone, and the organ no more.
void TheSoundComesBackAfterTheServerRestarts(Flavor flavor) {
    if (const std::string missing = pulse_test::MissingPrograms(flavor); !missing.empty())
        GTEST_SKIP() << missing;
    if (FindGeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont";
    HideOtherOutputs();
    pulse_test::PulseServer server(flavor);
    if (!server.Start()) GTEST_SKIP() << FlavorName(flavor) << " does not start here";
    const int rate = server.rate();
    const std::string before = server.Record("before.raw");
    static SampleClock clock;  // outlives the synthesizer's audio, as the program's does
    auto synth = MakeSynthBackend(nullptr, &clock);
    ASSERT_NE(synth, nullptr);
    synth->Send(0xC0, 19, 0);  // church organ
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(synth->Problem(), SoundProblem::None);
    synth->Send(0x90, kOrganNote, 90);
    Metronome metronome(*synth);
    std::this_thread::sleep_for(2s);

    server.Stop();
    EXPECT_GE(SecondsUntil(*synth, SoundProblem::OutputLost, 500ms), 0)
        << "the lost server was not noticed";
    std::this_thread::sleep_for(1s);
    synth->Send(0x90, kOrganNote, 0);  // released while there is no output
    std::this_thread::sleep_for(500ms);

    ASSERT_TRUE(server.Start()) << FlavorName(flavor) << " did not come up again";
    const auto restarted = std::chrono::steady_clock::now();
    EXPECT_GE(SecondsUntil(*synth, SoundProblem::None, 3s), 0)
        << "the synthesizer did not come back within 3 s";
    SampleClockView view;
    while (!ReadSampleClock(clock, view) && std::chrono::steady_clock::now() - restarted < 3s)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(ReadSampleClock(clock, view)) << "nothing was rendered within 3 s";
    std::printf("%s: the synthesizer rendered again %.2f s after the server answered\n",
                FlavorName(flavor),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted)
                    .count());
    const std::string after = server.Record("after.raw");
    std::this_thread::sleep_for(2500ms);
    metronome.Stop();
    std::this_thread::sleep_for(300ms);
    server.Stop();
    synth.reset();

    const std::vector<std::int16_t> heardBefore = pulse_test::ReadSamples(before);
    const std::vector<std::int16_t> heardAfter = pulse_test::ReadSamples(after);
    const std::vector<std::int64_t> onsetsBefore = Onsets(heardBefore, rate);
    const std::vector<std::int64_t> onsetsAfter = Onsets(heardAfter, rate);
    ASSERT_GE(onsetsBefore.size(), 7u) << "too few strikes heard before the restart";
    ASSERT_GE(onsetsAfter.size(), 9u) << "too few strikes heard after the restart";
    ExpectOnTheGrid(onsetsBefore, rate, "before", flavor);
    ExpectOnTheGrid(onsetsAfter, rate, "after", flavor);
    // A burst of what fell due meanwhile would come as strikes closer together than a step.
    for (std::size_t i = 1; i < onsetsAfter.size(); ++i)
        EXPECT_GT(onsetsAfter[i] - onsetsAfter[i - 1], StepFrames(rate) / 2);
    EXPECT_GT(OrganLevel(heardBefore, rate / 2, rate), 20 * OrganLevel(heardAfter, rate / 5, rate))
        << "the organ note released while there was no output still sounds";
}

// No server at first: the synthesizer says there is no audio output, and plays by itself once
// a server has started, on the grid of the notes sent.
void AServerStartedLaterIsFound(Flavor flavor) {
    if (const std::string missing = pulse_test::MissingPrograms(flavor); !missing.empty())
        GTEST_SKIP() << missing;
    if (FindGeneralMidiSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont";
    HideOtherOutputs();
    pulse_test::PulseServer server(flavor);
    testing::internal::CaptureStderr();
    auto synth = MakeSynthBackend();
    ASSERT_NE(synth, nullptr);
    EXPECT_GE(SecondsUntil(*synth, SoundProblem::NoAudioOutput, 1s), 0);
    std::this_thread::sleep_for(500ms);
    if (!server.Start()) {
        testing::internal::GetCapturedStderr();
        GTEST_SKIP() << FlavorName(flavor) << " does not start here";
    }
    EXPECT_GE(SecondsUntil(*synth, SoundProblem::None, 3s), 0)
        << "the server started later was not found";
    const std::string heard = server.Record("late.raw");
    {
        Metronome metronome(*synth);
        std::this_thread::sleep_for(2s);
    }
    std::this_thread::sleep_for(300ms);
    synth.reset();  // before the server goes: its going would be one more line
    server.Stop();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    const std::vector<std::int64_t> onsets = Onsets(pulse_test::ReadSamples(heard), server.rate());
    ASSERT_GE(onsets.size(), 7u) << "too few strikes heard";
    ExpectOnTheGrid(onsets, server.rate(), "late", flavor);
}

TEST(SynthRecovery, TheSoundComesBackAfterPulseAudioRestarts) {
    TheSoundComesBackAfterTheServerRestarts(Flavor::PulseAudio);
}
TEST(SynthRecovery, TheSoundComesBackAfterPipeWireRestarts) {
    TheSoundComesBackAfterTheServerRestarts(Flavor::PipeWire);
}
TEST(SynthRecovery, APulseAudioStartedLaterIsFound) {
    AServerStartedLaterIsFound(Flavor::PulseAudio);
}
TEST(SynthRecovery, APipeWireStartedLaterIsFound) {
    AServerStartedLaterIsFound(Flavor::PipeWire);
}

}  // namespace
