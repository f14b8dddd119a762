// sorvanta-export --click: the metronome's clicks in the listing, in a .mid track of their own at
// their beats, and in the .wav; without --click every output is as it was.
#include <gtest/gtest.h>

#include <sstream>

#include "export/export_program.h"

namespace {

using export_test::Lines;
using export_test::ReadBytes;
using export_test::RunExport;
using export_test::RunProgram;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

// 3 / 4 at BPM 90 with chords in slots 0 and 1 only: in block mode a beat falls between ticks.
Theme ThreeFour() {
    Theme theme;
    theme.meter = "5";
    theme.bpm = "90";
    theme.slots[1] = "O5/1";
    return theme;
}

std::vector<std::string> Without(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.find(part) == std::string::npos) kept.push_back(line);
    }
    return kept;
}

std::vector<std::string> With(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) kept.push_back(line);
    }
    return kept;
}

TEST(ExportClick, EventsListTheClicksWithTheTickBeforeThemAndOnlyWithClick) {
    ScratchFolder folder;
    const std::string theme = WriteTheme(folder, "t.txt", ThreeFour());
    const auto plain = RunExport({"--block", "--events", theme});
    const auto clicked = RunExport({"--block", "--click", "--events", theme});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(clicked.status, 0) << clicked.err;
    EXPECT_TRUE(With(Lines(plain.out), " 99 ").empty());
    EXPECT_EQ(Without(Lines(clicked.out), " 99 "), Lines(plain.out));
    // Tick 0 starts a measure: the high block, released 50 ms on, and the second beat 666 ms in;
    // tick 1 (999 ms on) holds the third beat 333 ms after it. Velocity: the treble's, 100.
    const std::vector<std::string> clicks = With(Lines(clicked.out), " 99 ");
    ASSERT_GE(clicks.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(clicks.begin(), clicks.begin() + 6),
              (std::vector<std::string>{"0 99 76 100", "0 99 76 0", "0 99 77 100", "0 99 77 0",
                                        "1 99 77 100", "1 99 77 0"}));
    EXPECT_EQ(clicks.size(), 16u * 3 / 2 * 2);  // three beats a measure, eight measures
}

TEST(ExportClick, MidiFileHoldsTheClicksInATrackOfTheirOwnOnTheBeats) {
    ScratchFolder folder;
    const std::string theme = WriteTheme(folder, "t.txt", ThreeFour());
    const std::string plainPath = folder / "plain.mid";
    const std::string clickPath = folder / "click.mid";
    ASSERT_EQ(RunExport({"--block", theme, plainPath}).status, 0);
    ASSERT_EQ(RunExport({"--block", "--click", theme, clickPath}).status, 0);
    const auto read = [](const std::string& path) {
        const auto run = RunProgram("/usr/bin/python3",
                                    {SORVANTA_SOURCE_DIR "/tests/export/read_midi.py", path});
        EXPECT_EQ(run.status, 0) << run.err;
        return Lines(run.out);
    };
    const std::vector<std::string> plain = read(plainPath);
    const std::vector<std::string> clicked = read(clickPath);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(clicked.empty());
    EXPECT_EQ(plain[0], "file 1 480 2");
    EXPECT_EQ(clicked[0], "file 1 480 3");
    // Tracks 0 and 1 are the plain file's, event for event.
    const auto firstTwo = [](const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::istringstream in(lines[i]);
            std::string kind;
            int track = -1;
            in >> kind >> track;
            if (track != 2) kept.push_back(lines[i]);
        }
        return kept;
    };
    EXPECT_EQ(firstTwo(clicked), firstTwo(plain));
    // A quarter is 480 ticks: beats 480 apart, the first on the first bar line, each click 50 ms
    // long (at 666 ms a quarter, 36 ticks).
    const std::vector<std::string> track = With(clicked, "message 2 ");
    ASSERT_GE(track.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(track.begin(), track.begin() + 6),
              (std::vector<std::string>{"message 2 0 99 76 100", "message 2 36 99 76 0",
                                        "message 2 480 99 77 100", "message 2 516 99 77 0",
                                        "message 2 960 99 77 100", "message 2 996 99 77 0"}));
    EXPECT_EQ(track[6], "message 2 1440 99 76 100");
    EXPECT_EQ(With(clicked, "name 2 "), (std::vector<std::string>{"name 2 Metronome"}));
}

TEST(ExportClick, WavFileSoundsTheClicks) {
    ScratchFolder folder;
    const std::string theme = WriteTheme(folder, "t.txt", ThreeFour());
    const std::string plainPath = folder / "plain.wav";
    const std::string clickPath = folder / "click.wav";
    const auto plain = RunExport({"--block", theme, plainPath});
    if (plain.status != 0 && plain.err.find("SoundFont") != std::string::npos) {
        GTEST_SKIP() << plain.err;
    }
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(RunExport({"--block", "--click", theme, clickPath}).status, 0);
    const std::string a = ReadBytes(plainPath);
    const std::string b = ReadBytes(clickPath);
    ASSERT_EQ(a.size(), b.size());
    // The same length and header; the clicks change the sound.
    EXPECT_EQ(a.substr(0, 44), b.substr(0, 44));
    EXPECT_NE(a, b);
}

}  // namespace
