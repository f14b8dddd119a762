// The .wav output of sorvanta-export: the stream rendered by the built-in synthesizer at the
// times the timer would have fired it, 44.1 kHz stereo 16-bit PCM, with a release tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "export/decoded_audio.h"
#include "export/export_program.h"
#include "midi/synth_out.h"

namespace {

using export_test::ReadBytes;
using export_test::RunProgram;
using export_test::RunExport;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

constexpr double kRate = 44100;

struct Wav {
    int format = 0;
    int channels = 0;
    int rate = 0;
    int byteRate = 0;
    int blockAlign = 0;
    int bits = 0;
    std::vector<double> mono;  // (left + right) / 2 per frame
    int peak = 0;              // the largest magnitude of any sample of either channel
    std::size_t frames = 0;
};

std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Walks the RIFF chunks; a file without "fmt " and "data" leaves the fields at 0.
Wav ReadWav(const std::string& path) {
    const std::string b = ReadBytes(path);
    Wav wav;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return wav;
    EXPECT_EQ(Le(b, 4, 4), b.size() - 8) << "RIFF size";
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const std::size_t size = Le(b, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            wav.format = static_cast<int>(Le(b, body, 2));
            wav.channels = static_cast<int>(Le(b, body + 2, 2));
            wav.rate = static_cast<int>(Le(b, body + 4, 4));
            wav.byteRate = static_cast<int>(Le(b, body + 8, 4));
            wav.blockAlign = static_cast<int>(Le(b, body + 12, 2));
            wav.bits = static_cast<int>(Le(b, body + 14, 2));
        } else if (id == "data" && wav.channels == 2 && wav.bits == 16) {
            EXPECT_LE(body + size, b.size()) << "data chunk runs past the end";
            wav.frames = size / 4;
            wav.mono.resize(wav.frames);
            for (std::size_t f = 0; f < wav.frames; ++f) {
                const auto left = static_cast<std::int16_t>(Le(b, body + 4 * f, 2));
                const auto right = static_cast<std::int16_t>(Le(b, body + 4 * f + 2, 2));
                wav.mono[f] = (left + right) / 2.0;
                wav.peak = std::max({wav.peak, std::abs(int{left}), std::abs(int{right})});
            }
        }
        at = body + size + (size & 1);
    }
    return wav;
}

// Power of one frequency over frames [from, to) (Goertzel).
double Power(const Wav& wav, double fromSeconds, double toSeconds, double hz) {
    const double rate = wav.rate;
    const auto from = static_cast<std::size_t>(fromSeconds * rate);
    const auto to = static_cast<std::size_t>(toSeconds * rate);
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0;
    for (std::size_t f = from; f < to && f < wav.frames; ++f) {
        const double s0 = wav.mono[f] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

double Rms(const Wav& wav, double fromSeconds, double toSeconds) {
    const auto from = static_cast<std::size_t>(fromSeconds * wav.rate);
    const auto to = std::min(static_cast<std::size_t>(toSeconds * wav.rate), wav.frames);
    double sum = 0;
    for (std::size_t f = from; f < to; ++f) sum += wav.mono[f] * wav.mono[f];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

double NoteHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// The format, and the length: tick k sounds at k periods, as in the .mid, the release one period
// after the last tick, then 2 s of tail. Block chords in 4/4 at 120: 16 ticks of 1000 ms, so
// 16 s + 2 s = 793 800 frames; arpeggio: 128 ticks of 250 ms, so 32 s + 2 s = 1 499 400 frames; at
// 48 kHz (--rate 48000, the rate of PipeWire's usual graph) 864 000 frames of block chords.
TEST(ExportWavFile, IsStereo16BitAt44100AndLastsUntilTheTailEnds) {
    struct LengthCase {
        std::vector<std::string> options;
        int rate;
        std::size_t frames;
    };
    ScratchFolder folder;
    const std::string themePath = WriteTheme(folder, "theme.txt", Theme{});
    for (const LengthCase& c : {LengthCase{{"--block"}, 44100, 793800},
                                LengthCase{{"--arpeggio"}, 44100, 1499400},
                                LengthCase{{"--block", "--rate", "44100"}, 44100, 793800},
                                LengthCase{{"--block", "--rate=48000"}, 48000, 864000}}) {
        SCOPED_TRACE(c.options.back());
        const std::string wavPath = folder / "theme.wav";
        std::vector<std::string> args = c.options;
        args.push_back(themePath);
        args.push_back(wavPath);
        const auto run = RunExport(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const Wav wav = ReadWav(wavPath);
        EXPECT_EQ(wav.format, 1);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.rate, c.rate);
        EXPECT_EQ(wav.byteRate, c.rate * 4);
        EXPECT_EQ(wav.blockAlign, 4);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.frames, c.frames);
    }
}

// The first chord of block chords of C major rendered at `rate`: the chord 60 64 67 over
// the bass 48 from the first frame, where the .mid puts its first bar line.
void FirstChordSoundsAtItsFundamentals(const char* rate) {
    ScratchFolder folder;
    const std::string wavPath = folder / "theme.wav";
    ASSERT_EQ(
        RunExport({"--block", "--rate", rate, WriteTheme(folder, "theme.txt", Theme{}), wavPath})
            .status,
        0);
    const Wav wav = ReadWav(wavPath);
    ASSERT_GT(wav.frames, 2 * kRate);

    // The attack lies in the first block of 64 frames.
    EXPECT_GT(Rms(wav, 0.0, 64 / kRate), 4.0) << "silence before the first chord";
    const double chordRms = Rms(wav, 0.0, 0.5);
    EXPECT_GT(chordRms, 300.0);

    double loudestOther = 0;
    for (const int note : {61, 62, 63, 65, 66, 68})
        loudestOther = std::max(loudestOther, Power(wav, 0.1, 0.9, NoteHz(note)));
    for (const int note : {60, 64, 67}) {
        EXPECT_GT(Power(wav, 0.1, 0.9, NoteHz(note)), 10 * loudestOther) << "note " << note;
    }
}

// The chord's fundamentals stand well above the semitones between them, at either rate.
TEST(ExportWavFile, FirstChordSoundsAtItsFundamentalsFromTheStart) {
    for (const char* rate : {"44100", "48000"}) {
        SCOPED_TRACE(rate);
        FirstChordSoundsAtItsFundamentals(rate);
    }
}

// An organ holds its notes until they are released. Slot 15 holds O5/0 and still sounds when the
// pass ends, at 16 s: the release there lets the tail fall to silence.
TEST(ExportWavFile, NotesStillSoundingAreReleasedBeforeTheTail) {
    ScratchFolder folder;
    Theme theme;
    theme.trebleProgram = "20";  // church organ
    theme.bassProgram = "20";
    theme.slots[15] = "O5/0";
    const std::string wavPath = folder / "organ.wav";
    ASSERT_EQ(RunExport({"--block", WriteTheme(folder, "organ.txt", theme), wavPath}).status, 0);
    const Wav wav = ReadWav(wavPath);
    ASSERT_EQ(wav.frames, 793800u);

    const double sounding = Rms(wav, 15.3, 15.9);
    EXPECT_GT(sounding, 300.0);
    EXPECT_LT(Rms(wav, 17.6, 18.0), sounding / 100) << "notes left sounding into the tail";
}

// Four-note chords and the bass at velocity 127 on a synth pad, which reaches full scale for
// tens of thousands of samples unlimited: the file never passes -1 dBFS, yet stays loud.
TEST(ExportWavFile, LoudChordsStayUnderTheLimitersCeiling) {
    ScratchFolder folder;
    Theme theme;
    theme.trebleProgram = "52";
    theme.bassProgram = "52";
    theme.trebleVelocity = "127";
    theme.bassVelocity = "127";
    theme.slots = {"O57/0", "O57/0", "O57/0", "O57/0", "O27/0", "O27/0", "O27/0", "O27/0",
                   "O57/0", "O57/0", "O57/0", "O57/0", "O27/0", "O27/0", "O27/0", "O27/0"};
    const std::string wavPath = folder / "loud.wav";
    ASSERT_EQ(RunExport({"--block", WriteTheme(folder, "loud.txt", theme), wavPath}).status, 0);
    const Wav wav = ReadWav(wavPath);
    const int ceiling = static_cast<int>(32767 * std::pow(10.0, -1.0 / 20));  // -1 dBFS
    EXPECT_LE(wav.peak, ceiling);
    EXPECT_GT(wav.peak, ceiling * 0.7) << "limited far below the ceiling";
}

// The .wav and the .mid of one theme start at the same moment: FluidSynth's own player renders
// the .mid with the same SoundFont, and each chord of the .wav matches its rendering, sample for
// sample, at a lag of at most two 64-frame blocks (its player applies an event at the block after
// the one its time falls in, ours at that block).
TEST(ExportWavFile, LinesUpWithTheMidiFileRenderedByFluidSynth) {
    const std::string fluidsynth = "/usr/bin/fluidsynth";
    const std::string font = FindGeneralMidiSoundFont();
    if (access(fluidsynth.c_str(), X_OK) != 0 || font.empty()) {
        GTEST_SKIP() << "needs fluidsynth and a General MIDI SoundFont (fluid-soundfont-gm)";
    }
    ScratchFolder folder;
    Theme theme;
    theme.slots = {"O1/0", "O5/0", "O6/0", "O4/0", "O1/0", "O5/0", "O6/0", "O4/0",
                   "O1/0", "O5/0", "O6/0", "O4/0", "O1/0", "O5/0", "O6/0", "O4/0"};
    for (const char* mode : {"--block", "--arpeggio"}) {
        SCOPED_TRACE(mode);
        const std::string themePath = WriteTheme(folder, "aligned.txt", theme);
        const std::string ours = folder / "ours.wav";
        const std::string theirs = folder / "theirs.wav";
        const std::string mid = folder / "aligned.mid";
        ASSERT_EQ(RunExport({mode, themePath, ours}).status, 0);
        ASSERT_EQ(RunExport({mode, themePath, mid}).status, 0);
        ASSERT_EQ(RunProgram(fluidsynth, {"-q", "-ni", "-F", theirs, "-r", "44100", font, mid})
                      .status,
                  0);
        const Wav a = ReadWav(ours);
        const Wav b = ReadWav(theirs);
        // A window from just before a few measures' first notes.
        for (const double seconds : {0.0, 2.0, 6.0, 10.0}) {
            const auto at = static_cast<std::size_t>(seconds * kRate);
            const std::size_t from = at < 100 ? 0 : at - 100;
            constexpr std::size_t kWindow = 2048;
            ASSERT_LT(from + kWindow + 300, std::min(a.frames, b.frames));
            const export_test::Match m = export_test::BestLag(a.mono, b.mono, from, kWindow, 256);
            SCOPED_TRACE(seconds);
            EXPECT_GT(m.score, 0.9);
            EXPECT_GE(m.lag, 0);
            EXPECT_LE(m.lag, 128);
        }
    }
}

}  // namespace
