// The harmony helpers of sorvanta-export: --suggest lists the codes that could fill a slot,
// --recognise names the code of the notes held, --harmonise proposes chords for a take.
#include <gtest/gtest.h>

#include <fstream>

#include "export/export_program.h"
#include "playback/synthetic_takes.h"
#include "playback/take_export.h"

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
    // Key 4 is E major, which decides both the chords meant by the codes and the sharps in the
    // expected names.
    theme.key = "4";
    theme.slots[0] = "O1/0";
    // The command line counts slots from 1 while the array counts from 0: "--suggest 2" asks about
    // slots[1], which keeps its default "0" between the O1/0 in slots[0] and this R1/0 in
    // slots[2].
    theme.slots[2] = "R1/0";
    ScratchFolder folder;
    const auto run = RunExport({"--suggest", "2", WriteTheme(folder, "theme.txt", theme)});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    // Eight suggestions are expected, but only the first four are pinned by content and rank; the
    // loop below checks the form of all eight. The assertion ends the test on another count, so
    // the indexing after it stays in range.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "O57/0\tB7");
    EXPECT_EQ(lines[1], "O5/0\tB");
    EXPECT_EQ(lines[2], "R57/0\tG#7");
    EXPECT_EQ(lines[3], "R5/0\tG#");
    for (const std::string& line : lines) {
        // A line is a code, one tab and a name. In "O57/0\tB7" the tab is at index 5, so the code
        // is the first five characters, "O57/0", and the search from index 6 must find no second
        // tab.
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_TRUE(line.substr(0, tab).ends_with("/0")) << line;
        EXPECT_EQ(line.find('\t', tab + 1), std::string::npos) << line;
    }
}

TEST(ExportSuggest, BadSlotsAndCombinationsAreRefused) {
    ScratchFolder folder;
    // The default theme is the valid one that the other tests build on, so the refusals are meant
    // to come from the arguments and not from the file.
    const std::string path = WriteTheme(folder, "theme.txt", Theme{});
    for (const std::vector<std::string>& args : {
             // 0 and 17 lie just outside the sixteen slots and x is no number. The others leave
             // out the theme, give two, or join --suggest with an option it does not go with.
             std::vector<std::string>{"--suggest", "0", path},
             std::vector<std::string>{"--suggest", "17", path},
             std::vector<std::string>{"--suggest", "x", path},
             std::vector<std::string>{"--suggest", "1"},
             std::vector<std::string>{"--suggest", "1", path, path},
             std::vector<std::string>{"--suggest", "1", "--chords", path},
             std::vector<std::string>{"--suggest", "1", "--range", "1-4", path},
         }) {
        // A refusal has the same shape throughout these tests: exit status 2, nothing on standard
        // output and exactly one line on standard error.
        const auto run = RunExport(args);
        EXPECT_EQ(run.status, 2) << args[1];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
}

// One line, the code and the name in the key's spelling; notes that no code strikes give the
// nearest with a word on standard error.
TEST(ExportRecognise, TheCodeOfTheNotesHeld) {
    // args holds the key number and then the notes as MIDI numbers, in no set order. In the first
    // case 65 59 43 62 are F B G D; the lowest is the G, 43, so the answer is G7 with /0. In the
    // fourth the lowest is the E, 52, which gives C/E and /1. exact is false where the answer is
    // only the nearest code, as for C E G B D.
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
        // The whole output is compared, final newline included, so a second line would fail the
        // test.
        EXPECT_EQ(run.out, std::string(c.line) + "\n");
        // Only the presence of a message is tested, not its wording. A nearest match still exits
        // with 0, so standard error is what tells it from an exact one.
        EXPECT_EQ(run.err.empty(), c.exact) << run.err;
    }
}

// Recognition takes its key from the command line and needs no theme file. Among the refused
// inputs are 128, one above the highest MIDI note, a note given by name and a key with no notes
// after it.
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

// Passes the length explicitly, so zero bytes inside MIDI data are kept. As in WriteTheme, the
// temporary stream is closed before the path is returned.
std::string WriteBytes(const ScratchFolder& folder, const std::string& name,
                       const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A take's .mid as the window writes it: three lines of sixteen full codes, the cadence played
// first; in G major C is the subdominant and F the subdominant key's IV.
TEST(ExportHarmonise, ThreeProposalsForATakeFile) {
    ScratchFolder folder;
    std::vector<std::uint8_t> bytes;
    // One take serves both keys below, so any difference in the expected codes comes from the
    // theme's key alone.
    ASSERT_EQ(TakeMidiBytes(CadenceTake(), bytes), TakeExportResult::Written);
    const std::string take = WriteBytes(folder, "take.mid", bytes);
    // Both rows name the same chords, C F G C, four slots each. In key 0 they are O1, O4, O5, O1;
    // in key 7, G major, C becomes O4, F becomes S4 and G becomes O1.
    struct Case {
        const char* key;
        const char* first;
    } cases[] = {
        {"0", "O1/0 O1/0 O1/0 O1/0 O4/0 O4/0 O4/0 O4/0 O5/0 O5/0 O5/0 O5/0 O1/0 O1/0 O1/0 O1/0"},
        {"7", "O4/0 O4/0 O4/0 O4/0 S4/0 S4/0 S4/0 S4/0 O1/0 O1/0 O1/0 O1/0 O4/0 O4/0 O4/0 O4/0"},
    };
    for (const Case& c : cases) {
        Theme theme;
        theme.key = c.key;
        // Each pass writes theme.txt again with its own key before the program starts.
        const auto run = RunExport({"--harmonise", take, WriteTheme(folder, "theme.txt", theme)});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], c.first);
        for (const std::string& line : lines) {
            // Sixteen codes parted by single spaces have 15 spaces, and one slash in each code
            // makes 16. This checks the form of the second and third proposals, whose content is
            // not pinned.
            EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 15) << line;
            EXPECT_EQ(std::count(line.begin(), line.end(), '/'), 16) << line;
        }
        // Neighbouring proposals must differ; the first and third are not compared with each
        // other.
        EXPECT_NE(lines[0], lines[1]);
        EXPECT_NE(lines[1], lines[2]);
    }
}

TEST(ExportHarmonise, BadTakesAndCombinationsAreRefused) {
    ScratchFolder folder;
    const std::string theme = WriteTheme(folder, "theme.txt", Theme{});
    const std::string text = WriteBytes(folder, "text.mid", {'h', 'e', 'l', 'l', 'o'});
    Take silent = CadenceTake();
    std::erase_if(silent.events, [](const TakeEvent& e) { return e.source == TakeSource::Input; });
    SmfTrack chords;  // a file with a chord track only
    AppendMidiEvent(chords, 0, 0x90, 60, 90);
    AppendEndOfTrack(chords, 480);
    std::vector<std::uint8_t> bytes;
    const auto header = SmfHeader(1, kTicksPerQuarter);
    bytes.assign(header.begin(), header.end());
    // The track header carries the byte length of the track, so it can only be made once the end
    // of track has been appended. The file is then put together in order: file header, track
    // header, track bytes.
    const auto th = SmfTrackHeader(static_cast<std::uint32_t>(chords.bytes.size()));
    bytes.insert(bytes.end(), th.begin(), th.end());
    bytes.insert(bytes.end(), chords.bytes.begin(), chords.bytes.end());
    const std::string noMelody = WriteBytes(folder, "chords.mid", bytes);
    // The first two takes exist but give no melody to harmonise: one is plain text, the other has
    // only the chord track. The none.mid and none.txt paths are never written, so they stand for a
    // missing take and a missing theme. The rest have too few or too many files, or a second
    // option.
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"--harmonise", text, theme},
             std::vector<std::string>{"--harmonise", noMelody, theme},
             std::vector<std::string>{"--harmonise", folder / "none.mid", theme},
             std::vector<std::string>{"--harmonise", noMelody, folder / "none.txt"},
             std::vector<std::string>{"--harmonise", theme},
             std::vector<std::string>{"--harmonise", noMelody, theme, theme},
             std::vector<std::string>{"--harmonise", "--chords", noMelody, theme},
             std::vector<std::string>{"--harmonise", "--suggest", "1", noMelody, theme},
         }) {
        const auto run = RunExport(args);
        EXPECT_EQ(run.status, 2) << args[1];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
}

}  // namespace
