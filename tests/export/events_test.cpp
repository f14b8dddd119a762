// The --events listing of sorvanta-export: which tick sent which message, in both modes.
#include <gtest/gtest.h>

#include "export/export_program.h"

namespace {

using export_test::Lines;
using export_test::RunExport;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

// The default test theme: C major, 4/4 at 120 BPM, range 60, treble program 1 at velocity 100,
// bass program 33 at velocity 90, and only slot 0 holding a chord, O1/0: chord 60 64 67 (71
// stored as the unplayed seventh), bass 48, voices 60 64 67.
//
// Block chords: tick 0 releases slot 0's own notes (nothing sounds yet) and strikes them; every
// later even slot is empty and starts its measure with a rest, releasing the bass and the three
// chord notes; odd slots send nothing.
const std::vector<std::string> kBlockLines = {
    "-1 C0 0 0", "-1 C1 32 0",
    "0 91 48 0", "0 91 48 90",
    "0 90 60 0", "0 90 64 0", "0 90 67 0", "0 90 71 0",
    "0 90 60 100", "0 90 64 100", "0 90 67 100",
    "2 91 48 0", "2 90 60 0", "2 90 64 0", "2 90 67 0",
    "4 91 48 0", "4 90 60 0", "4 90 64 0", "4 90 67 0",
    "6 91 48 0", "6 90 60 0", "6 90 64 0", "6 90 67 0",
    "8 91 48 0", "8 90 60 0", "8 90 64 0", "8 90 67 0",
    "10 91 48 0", "10 90 60 0", "10 90 64 0", "10 90 67 0",
    "12 91 48 0", "12 90 60 0", "12 90 64 0", "12 90 67 0",
    "14 91 48 0", "14 90 60 0", "14 90 64 0", "14 90 67 0",
};

// Arpeggio, the 4/4 pattern over eight steps: the low note 48 on both channels (the programs
// differ), then 55 60 64 72 67 64 60 at 100 80 60 100 80 60 80, each after the release of the
// note the same step struck in the previous chord slot (slot 0 itself on the first pass). The
// fifteen empty slots (ticks 8 to 127) send nothing.
const std::vector<std::string> kArpeggioLines = {
    "-1 C0 0 0", "-1 C1 32 0",
    "0 91 48 0", "0 91 48 90", "0 90 48 0", "0 90 48 100",
    "1 90 55 0", "1 90 55 100",
    "2 90 60 0", "2 90 60 80",
    "3 90 64 0", "3 90 64 60",
    "4 90 72 0", "4 90 72 100",
    "5 90 67 0", "5 90 67 80",
    "6 90 64 0", "6 90 64 60",
    "7 90 60 0", "7 90 60 80",
};

struct ModeCase {
    const char* arpeggioField;
    std::vector<std::string> options;
    const std::vector<std::string>* expected;
};

TEST(ExportEvents, ModeFromOptionOrThemeField) {
    const ModeCase cases[] = {
        {"0", {}, &kBlockLines},
        {"1", {}, &kArpeggioLines},
        {"0", {"--arpeggio"}, &kArpeggioLines},
        {"1", {"--block"}, &kBlockLines},
        {"1", {"--loops", "1", "--block"}, &kBlockLines},
    };
    ScratchFolder folder;
    for (const ModeCase& c : cases) {
        Theme theme;
        theme.arpeggio = c.arpeggioField;
        std::vector<std::string> args = c.options;
        args.push_back("--events");
        args.push_back(WriteTheme(folder, "theme.txt", theme));
        const auto run = RunExport(args);
        SCOPED_TRACE(std::string("arpeggio field ") + c.arpeggioField + ", options " +
                     ::testing::PrintToString(c.options));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Lines(run.out), *c.expected);
    }
}

// A second pass repeats the first one pass later (16 ticks of block chords, 16 x 8 arpeggio
// steps in 4/4), without sending the program changes again.
TEST(ExportEvents, SecondPassRepeatsTheFirstOnePassLater) {
    struct PassCase {
        const char* mode;
        const std::vector<std::string>* onePass;
        int ticksPerPass;
    };
    ScratchFolder folder;
    const std::string theme = WriteTheme(folder, "theme.txt", Theme{});
    for (const PassCase& c : {PassCase{"--block", &kBlockLines, 16}, PassCase{"--arpeggio", &kArpeggioLines, 128}}) {
        SCOPED_TRACE(c.mode);
        std::vector<std::string> expected = *c.onePass;
        for (const std::string& line : *c.onePass) {
            const int tick = std::stoi(line);
            if (tick >= 0) expected.push_back(std::to_string(tick + c.ticksPerPass) + line.substr(line.find(' ')));
        }
        const auto run = RunExport({c.mode, "--loops", "2", "--events", theme});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Lines(run.out), expected);
    }
}

// No step period, no timer: what StartPlayback sent is all there is.
TEST(ExportEvents, ThemeWithoutStepPeriodListsOnlyTheProgramChanges) {
    struct NoPeriodCase {
        const char* bpm;
        const char* meter;
        const char* mode;
    };
    const NoPeriodCase cases[] = {
        {"0", "8", "--block"}, {"0", "8", "--arpeggio"}, {"120", "10", "--block"}, {"120", "-1", "--arpeggio"},
    };
    ScratchFolder folder;
    for (const NoPeriodCase& c : cases) {
        SCOPED_TRACE(std::string("bpm ") + c.bpm + ", meter " + c.meter + " " + c.mode);
        Theme theme;
        theme.bpm = c.bpm;
        theme.meter = c.meter;
        const auto run = RunExport({c.mode, "--loops", "3", "--events", WriteTheme(folder, "theme.txt", theme)});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "-1 C0 0 0\n-1 C1 32 0\n");
    }
}

}  // namespace
