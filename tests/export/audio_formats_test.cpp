// The audio outputs of sorvanta-export by their extension, decoded by libsndfile as another
// program would read them: the rate, the length, the title tag, and the same sound on the same
// frames as the .wav.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "export/decoded_audio.h"
#include "export/export_program.h"

namespace {

using export_test::DecodeAudio;
using export_test::RunExport;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

// The first frame at which the sound reaches `level`.
std::size_t Onset(const std::vector<float>& s, float level) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) >= level) return i;
    }
    return s.size();
}

// One pass of block chords in 4/4 at 120 BPM: 16 s and the 2 s tail, from the first chord at 0.
TEST(ExportAudioFormats, EachDecodesAsTheWavSoundsTaggedWithTheThemesName) {
    struct Format {
        const char* extension;
        int rate;
        double minimumMatch;  // the lossy encoders change the waveform a little
        const char* rateOption = nullptr;  // --rate's value, if given
    };
    ScratchFolder folder;
    Theme theme;
    theme.slots = {"O1/0", "O5/0", "O6/0", "O4/0", "O1/0", "O5/0", "O6/0", "O4/0",
                   "O1/0", "O5/0", "O6/0", "O4/0", "O1/0", "O5/0", "O6/0", "O4/0"};
    const std::string themePath = WriteTheme(folder, "Morning Song.txt", theme);
    const std::string wavPath = folder / "reference.wav";
    const auto reference = RunExport({"--block", themePath, wavPath});
    if (reference.status != 0 && reference.err.find("SoundFont") != std::string::npos) {
        GTEST_SKIP() << reference.err;
    }
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto wav = DecodeAudio(wavPath);
    EXPECT_EQ(wav.title, "Morning Song");
    ASSERT_EQ(wav.frames(), 18u * 44100);
    const std::vector<float> wavMono = wav.Mono();

    for (const Format& f : {Format{".wav", 44100, 0.999}, Format{".flac", 44100, 0.999},
                            Format{".ogg", 44100, 0.95}, Format{".opus", 48000, 0.95},
                            Format{".mp3", 44100, 0.95}, Format{".flac", 48000, 0.999, "48000"},
                            Format{".opus", 48000, 0.95, "48000"}}) {
        SCOPED_TRACE(std::string(f.extension) + (f.rateOption ? " at --rate " : "") +
                     (f.rateOption ? f.rateOption : ""));
        const std::string path = folder / (std::string("out") + f.extension);
        std::vector<std::string> args = {"--block", themePath, path};
        if (f.rateOption) args.insert(args.begin(), {"--rate", f.rateOption});
        const auto run = RunExport(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto d = DecodeAudio(path);
        const std::vector<float> mono = d.Mono();
        EXPECT_EQ(d.rate, f.rate);
        EXPECT_EQ(d.channels, 2);
        EXPECT_EQ(d.title, "Morning Song");
        const double seconds = static_cast<double>(d.frames()) / f.rate;
        EXPECT_GE(seconds, 18.0);
        EXPECT_LT(seconds, 18.1);
        // The first chord starts in the first 64-frame block, as the .mid's first bar line.
        EXPECT_LT(Onset(mono, 0.01f) * 1000 / f.rate, 3u) << "ms to the first sound";
        if (f.rate != 44100) continue;  // at another rate the samples differ
        for (const double at : {1.0, 9.0}) {
            const export_test::Match m =
                export_test::BestLag(wavMono, mono, static_cast<std::size_t>(at * 44100), 4096, 2000);
            EXPECT_EQ(m.lag, 0) << "at " << at << " s";
            EXPECT_GT(m.score, f.minimumMatch) << "at " << at << " s";
        }
    }
}

}  // namespace
