// The --chords listing of sorvanta-export: each slot's code, label, chord name and struck notes.
#include <gtest/gtest.h>

#include "export/export_program.h"

namespace {

using export_test::Lines;
using export_test::RunExport;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

// F# major (F major moved up) at range note 60: its relative is D# minor, its parallel F# minor,
// its dominant C# major and the subdominant's relative G# minor, each with letters of its own.
TEST(ExportChords, OneLinePerSlotInF_SharpMajor) {
    Theme theme;
    theme.key = "6";
    theme.slots = {"O1/0", "O57/1", "0", "D57/0", "R17/3", "0", "P4/2", "SR2/1",
                   "0",    "0",     "0", "0",     "0",     "0", "0",    "0"};
    ScratchFolder folder;
    const auto run = RunExport({"--chords", WriteTheme(folder, "theme.txt", theme)});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> expected = {
        "0\tO1/0\tI\tF#\t54 66 70 61",
        "1\tO57/1\tV7/1\tC#7/E#\t53 61 65 68 71",
        "2\t0\t\t-\t",
        "3\tD57/0\tV7\tG#7\t56 68 72 63 66",
        "4\tR17/3\tI7/3\tD#mMaj7/C##\t50 63 66 70 62",
        "5\t0\t\t-\t",
        "6\tP4/2\tIV/2\tBm/F#\t54 71 62 66",
        "7\tSR2/1\tII/1\tA#dim/C#\t49 70 61 64",
        "8\t0\t\t-\t",
        "9\t0\t\t-\t",
        "10\t0\t\t-\t",
        "11\t0\t\t-\t",
        "12\t0\t\t-\t",
        "13\t0\t\t-\t",
        "14\t0\t\t-\t",
        "15\t0\t\t-\t",
    };
    EXPECT_EQ(Lines(run.out), expected);
}

// The notes listed are the ones the block chords strike: the same theme's --events show them in
// the same order at the slot's tick.
TEST(ExportChords, NotesAreWhatTheBlockTickStrikes) {
    Theme theme;
    theme.rangeNote = "69";
    theme.slots[0] = "D57/2";
    ScratchFolder folder;
    const std::string path = WriteTheme(folder, "theme.txt", theme);
    const auto chords = RunExport({"--chords", path});
    ASSERT_EQ(chords.status, 0);
    ASSERT_FALSE(Lines(chords.out).empty());
    const std::string first = Lines(chords.out)[0];
    const std::string notes = first.substr(first.rfind('\t') + 1);

    const auto events = RunExport({"--block", "--events", path});
    ASSERT_EQ(events.status, 0);
    std::string struck;
    for (const std::string& line : Lines(events.out)) {
        // Tick 0's strikes: note-ons with a velocity on channel 2 (bass) and channel 1.
        if (line.rfind("0 9", 0) == 0 && line.substr(line.rfind(' ')) != " 0") {
            const std::size_t start = line.find(' ', 2) + 1;
            if (!struck.empty()) struck += ' ';
            struck += line.substr(start, line.rfind(' ') - start);
        }
    }
    EXPECT_EQ(notes, struck);
    EXPECT_EQ(first.substr(0, first.rfind('\t')), "0\tD57/2\tV7/2\tD7/A");
}

// --numerals and --transpose each add one column at the end, in that order whatever the order of
// the options; the first five stay as the plain listing has them.
TEST(ExportChords, NumeralsAndTransposedNamesAreColumnsAtTheEnd) {
    Theme theme;
    theme.slots = {"O1/0", "D57/0", "P6/0", "O57/1", "R77/0", "O7/0", "SR2/1", "0",
                   "0",    "0",     "0",    "0",     "0",     "0",    "0",     "0"};
    ScratchFolder folder;
    const std::string path = WriteTheme(folder, "theme.txt", theme);
    const auto plain = Lines(RunExport({"--chords", path}).out);
    const auto both = RunExport({"--transpose", "Bb", "--chords", "--numerals", path});
    ASSERT_EQ(both.status, 0) << both.err;
    const auto lines = Lines(both.out);
    ASSERT_EQ(lines.size(), 16u);
    const char* const added[] = {"\tI\tD",        "\tV7/V\tE7",  "\tbVI\tBb",  "\tV65\tA7/C#",
                                 "\tviio7/vi\tA#dim7", "\tviio\tC#dim", "\tiio6/ii\tF#dim/A",
                                 "\t-\t-"};
    for (std::size_t p = 0; p < 8; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(lines[p], plain[p] + added[p]);
    }
    const auto numerals = Lines(RunExport({"--numerals", "--chords", path}).out);
    ASSERT_EQ(numerals.size(), 16u);
    EXPECT_EQ(numerals[1], plain[1] + "\tV7/V");
    EXPECT_EQ(numerals[7], plain[7] + "\t-");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--numerals", "--events", path},
          std::vector<std::string>{"--numerals", path, folder / "out.mid"},
          std::vector<std::string>{"--numerals", "--suggest", "1", path}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(RunExport(args).status, 2);
    }
}

TEST(ExportChords, BadCombinationsAreRefused) {
    ScratchFolder folder;
    const std::string path = WriteTheme(folder, "theme.txt", Theme{});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--chords", "--events", path},
          std::vector<std::string>{"--chords"},
          std::vector<std::string>{"--chords", path, folder / "out.mid"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto run = RunExport(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("--"), std::string::npos) << run.err;
    }
}

}  // namespace
