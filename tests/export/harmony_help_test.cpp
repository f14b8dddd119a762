// The harmony helpers of sorvanta-export: --suggest lists the codes that could fill a slot,
// --recognise names the code of the notes held.
#include <gtest/gtest.h>

#include "export/export_program.h"

namespace {

using export_test::Lines;
using export_test::RunExport;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

// Slot 2 lies between the tonic and the relative minor's tonic in E major: the dominant and the
// relative key's dominant lead, each named as --chords names it (the sharps of E major and of
// C# minor's leading tone).
TEST(ExportSuggest, RankedCodesWithTheirNames) {
    Theme theme;
    theme.key = "4";
    theme.slots[0] = "O1/0";
    theme.slots[2] = "R1/0";
    ScratchFolder folder;
    const auto run = RunExport({"--suggest", "2", WriteTheme(folder, "theme.txt", theme)});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "O57/0\tB7");
    EXPECT_EQ(lines[1], "O5/0\tB");
    EXPECT_EQ(lines[2], "R57/0\tG#7");
    EXPECT_EQ(lines[3], "R5/0\tG#");
    for (const std::string& line : lines) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_TRUE(line.substr(0, tab).ends_with("/0")) << line;
        EXPECT_EQ(line.find('\t', tab + 1), std::string::npos) << line;
    }
}

TEST(ExportSuggest, BadSlotsAndCombinationsAreRefused) {
    ScratchFolder folder;
    const std::string path = WriteTheme(folder, "theme.txt", Theme{});
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"--suggest", "0", path},
             std::vector<std::string>{"--suggest", "17", path},
             std::vector<std::string>{"--suggest", "x", path},
             std::vector<std::string>{"--suggest", "1"},
             std::vector<std::string>{"--suggest", "1", path, path},
             std::vector<std::string>{"--suggest", "1", "--chords", path},
             std::vector<std::string>{"--suggest", "1", "--range", "1-4", path},
         }) {
        const auto run = RunExport(args);
        EXPECT_EQ(run.status, 2) << args[1];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
}

// One line, the code and the name in the key's spelling; notes that no code strikes give the
// nearest with a word on standard error.
TEST(ExportRecognise, TheCodeOfTheNotesHeld) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
        bool exact;
    } cases[] = {
        {{"0", "65", "59", "43", "62"}, "O57/0\tG7", true},
        {{"12", "40", "56", "59", "62", "64"}, "O57/0\tE7", true},  // A minor: G#
        {{"6", "53", "61", "68", "70"}, "O37/2\tA#m7/E#", true},    // F# major's spelling
        {{"0", "52", "60", "67", "72"}, "O1/1\tC/E", true},
        {{"0", "48", "64", "67", "71", "74"}, "O17/0\tCmaj7", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--recognise"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = RunExport(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, std::string(c.line) + "\n");
        EXPECT_EQ(run.err.empty(), c.exact) << run.err;
    }
}

TEST(ExportRecognise, BadKeysNotesAndCombinationsAreRefused) {
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"--recognise", "24", "60", "64"},
             std::vector<std::string>{"--recognise", "0"},
             std::vector<std::string>{"--recognise", "0", "60", "128"},
             std::vector<std::string>{"--recognise", "0", "C4"},
             std::vector<std::string>{"--recognise", "0", "--chords", "60"},
             std::vector<std::string>{"--recognise", "0", "--suggest", "1", "60"},
         }) {
        const auto run = RunExport(args);
        EXPECT_EQ(run.status, 2) << args[2];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
}

}  // namespace
