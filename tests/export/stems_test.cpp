// --stems: one audio file per part, each as long as the mix and starting on the same frame, that
// add up to the mix the same options render without --stems, also where the limiter acts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "export/decoded_audio.h"
#include "export/export_program.h"

namespace {

using export_test::DecodeAudio;
using export_test::DecodedAudio;
using export_test::RunExport;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

float Peak(const std::vector<float>& samples) {
    float peak = 0;
    for (const float s : samples) peak = std::max(peak, std::abs(s));
    return peak;
}

TEST(ExportStems, EachPartAFileOfTheMixsLengthThatSumToTheMix) {
    struct Case {
        const char* name;
        Theme theme;
        std::vector<std::string> options;
        std::vector<std::string> stems;
    };
    Theme quiet;
    quiet.slots = {"O1/0", "O5/0", "O6/0", "O4/0", "O1/0", "O5/0", "O6/0", "O4/0",
                   "O1/0", "O5/0", "O6/0", "O4/0", "O1/0", "O5/0", "O6/0", "O4/0"};
    // A synth pad at full velocity: far above the ceiling unlimited, so the limiter acts
    // throughout.
    Theme loud = quiet;
    loud.trebleProgram = "52";
    loud.bassProgram = "52";
    loud.trebleVelocity = "127";
    loud.bassVelocity = "127";
    const Case cases[] = {
        {"block chords", quiet, {"--block"}, {"chords", "bass"}},
        {"arpeggios with clicks", quiet, {"--arpeggio", "--click"}, {"chords", "bass", "clicks"}},
        {"drums and a count-in", quiet, {"--block", "--drums", "waltz", "--count-in", "1"},
         {"chords", "bass", "drums"}},
        {"limited", loud, {"--block"}, {"chords", "bass"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string theme = WriteTheme(folder, "Song.txt", c.theme);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {theme, folder / "mix.flac"});
        const auto mixRun = RunExport(args);
        if (mixRun.status != 0 && mixRun.err.find("SoundFont") != std::string::npos) {
            GTEST_SKIP() << mixRun.err;
        }
        ASSERT_EQ(mixRun.status, 0) << mixRun.err;
        args.back() = folder / "parts.flac";
        args.insert(args.begin(), "--stems");
        const auto stemsRun = RunExport(args);
        ASSERT_EQ(stemsRun.status, 0) << stemsRun.err;

        std::vector<std::string> expected = {"Song.txt", "mix.flac"};
        for (const std::string& stem : c.stems) expected.push_back("parts-" + stem + ".flac");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder.Names(), expected);

        const DecodedAudio mix = DecodeAudio(folder / "mix.flac");
        std::vector<float> sum(mix.samples.size());
        for (const std::string& stem : c.stems) {
            SCOPED_TRACE(stem);
            const DecodedAudio part = DecodeAudio(folder / ("parts-" + stem + ".flac"));
            ASSERT_EQ(part.frames(), mix.frames());
            EXPECT_EQ(part.title, "Song (" + stem + ")");
            EXPECT_GT(Peak(part.samples), 0.01f) << "a silent stem";
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += part.samples[i];
        }
        if (c.theme.trebleVelocity == "127") {
            const float ceiling = std::pow(10.0f, -1.0f / 20);
            EXPECT_GT(Peak(mix.samples), 0.9f * ceiling) << "the limiter had nothing to do";
        }
        // Each file rounds to 16 bits on its own, half a step each. Beyond that the synthesizer
        // leaves a trace where a note starts: one synthesizer playing every part does not render
        // a voice quite as one playing that part alone does (its voices take slots that other
        // instruments played before). That stays below -45 dBFS (192 steps; measured at most 23
        // without drums, 136 with them); a stem unlimited, or a note moved by one block, is far
        // above it.
        float worst = 0;
        for (std::size_t i = 0; i < sum.size(); ++i)
            worst = std::max(worst, std::abs(sum[i] - mix.samples[i]));
        EXPECT_LE(worst * 32768, 192.0f);
    }
}

TEST(ExportStems, AreRefusedWithoutAnAudioOutput) {
    ScratchFolder folder;
    const std::string theme = WriteTheme(folder, "t.txt", Theme{});
    for (const auto& args : {std::vector<std::string>{"--stems", theme, folder / "t.mid"},
                             std::vector<std::string>{"--stems", "--events", theme},
                             std::vector<std::string>{"--stems", "--chords", theme}}) {
        const auto run = RunExport(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("--stems"), std::string::npos) << run.err;
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"t.txt"});
}

}  // namespace
