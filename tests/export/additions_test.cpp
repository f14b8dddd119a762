// sorvanta-export with the additions: the list of grooves, a name it does not know, the drums in
// the listing beside unchanged parts, in a .mid track of their own on the grid and in the .wav;
// the count-in, the loop range and the practice ramp; and, with every addition off, the streams
// and files exactly as the program wrote them before the additions came.
#include <gtest/gtest.h>

#include <map>
#include <set>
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

std::vector<std::string> OnChannel10(const std::vector<std::string>& lines, bool wanted) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if ((line.find(" 99 ") != std::string::npos) == wanted) kept.push_back(line);
    }
    return kept;
}

TEST(ExportAdditions, TheListNamesEveryGrooveWithItsMeterAndAnUnknownNameIsRefused) {
    const auto list = RunExport({"--drums", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::map<std::string, int> perMeter;
    for (const std::string& line : Lines(list.out)) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        ++perMeter[line.substr(tab + 1)];
    }
    EXPECT_EQ(perMeter.size(), 10u);
    for (const auto& [meter, count] : perMeter) EXPECT_GE(count, 2) << meter;
    EXPECT_NE(list.out.find("waltz\t3 / 4\n"), std::string::npos);
    EXPECT_NE(list.out.find("twelve-eight-shuffle\t12 / 8\n"), std::string::npos);

    ScratchFolder folder;
    const std::string theme = WriteTheme(folder, "t.txt", Theme{});
    const auto unknown = RunExport({"--drums", "polka-dots", "--events", theme});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "sorvanta-export: no groove named 'polka-dots' (--drums list names "
                           "them)\n");
    EXPECT_EQ(RunExport({"--drums", "list", theme}).status, 2);
    EXPECT_EQ(RunExport({"--drums", "rock", "--chords", theme}).status, 2);
    EXPECT_EQ(RunExport({"--events", theme, "--drums"}).status, 2);
}

TEST(ExportAdditions, TheDrumsJoinTheStreamOnChannel10AndTheMidiFileAsATrackOnTheGrid) {
    ScratchFolder folder;
    Theme waltz;
    waltz.meter = "5";
    waltz.slots[1] = "O5/1";
    const std::string theme = WriteTheme(folder, "t.txt", waltz);
    for (const std::string mode : {"--block", "--arpeggio"}) {
        SCOPED_TRACE(mode);
        const auto plain = RunExport({mode, "--events", theme});
        const auto drums = RunExport({mode, "--drums=waltz", "--click", "--events", theme});
        ASSERT_EQ(drums.status, 0) << drums.err;
        // The parts as they were; the clicks give way to the groove (no wood block 76 or 77).
        EXPECT_EQ(OnChannel10(Lines(drums.out), false), Lines(plain.out));
        const std::vector<std::string> hits = OnChannel10(Lines(drums.out), true);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits.front(), "0 99 36 127");
        for (const std::string& h : hits) {
            EXPECT_EQ(h.find(" 99 76 "), std::string::npos);
            EXPECT_EQ(h.find(" 99 77 "), std::string::npos);
        }
        // The last measure's fill: the snare (38) sounds only there.
        EXPECT_EQ(std::count_if(hits.begin(), hits.end(),
                                [](const std::string& h) { return h.find(" 99 38 ") != h.npos; }),
                  2 * 4);  // four snare strikes and their releases

        const std::string mid = folder / "d.mid";
        ASSERT_EQ(RunExport({mode, "--drums", "waltz", theme, mid}).status, 0);
        const auto read =
            RunProgram("/usr/bin/python3", {SORVANTA_SOURCE_DIR "/tests/export/read_midi.py", mid});
        ASSERT_EQ(read.status, 0) << read.err;
        const std::vector<std::string> dump = Lines(read.out);
        EXPECT_EQ(dump[0], "file 1 480 3");
        EXPECT_NE(read.out.find("name 2 Drums\n"), std::string::npos);
        std::vector<std::string> trackHits;
        for (const std::string& line : dump) {
            std::istringstream in(line);
            std::string kind, status;
            int track = 0;
            long long time = 0;
            in >> kind >> track >> time >> status;
            if (kind != "message" || status != "99") continue;
            EXPECT_EQ(track, 2);
            // A sixteenth of 3 / 4 is 120 file ticks: a strike on a step, its release half a
            // step later.
            EXPECT_EQ(time % 60, 0) << line;
            std::string rest;
            std::getline(in >> std::ws, rest);
            trackHits.push_back(rest);
        }
        std::vector<std::string> listed;
        for (const std::string& h : hits) listed.push_back(h.substr(h.find(' ') + 4));
        EXPECT_EQ(trackHits, listed);
    }
    // The audio render holds them too: the same length, other samples.
    const std::string plainWav = folder / "p.wav";
    const std::string drumWav = folder / "d.wav";
    ASSERT_EQ(RunExport({"--block", theme, plainWav}).status, 0);
    ASSERT_EQ(RunExport({"--block", "--drums", "waltz", theme, drumWav}).status, 0);
    const std::string plainBytes = ReadBytes(plainWav);
    const std::string drumBytes = ReadBytes(drumWav);
    EXPECT_EQ(drumBytes.size(), plainBytes.size());
    EXPECT_NE(drumBytes, plainBytes);
}

TEST(ExportAdditions, ACountInShiftsThePartsByItsMeasuresAndPutsItsSticksBeforeThem) {
    ScratchFolder folder;
    Theme waltz;
    waltz.meter = "5";
    const std::string theme = WriteTheme(folder, "t.txt", waltz);
    const auto plain = RunExport({"--block", "--events", theme});
    const auto counted = RunExport({"--block", "--count-in", "2", "--events", theme});
    ASSERT_EQ(counted.status, 0) << counted.err;
    // The parts, four ticks (two measures of block chords) later.
    std::vector<std::string> shifted;
    for (const std::string& line : Lines(plain.out)) {
        const long long tick = std::stoll(line.substr(0, line.find(' ')));
        shifted.push_back((tick < 0 ? std::to_string(tick) : std::to_string(tick + 4)) +
                          line.substr(line.find(' ')));
    }
    // The parts end where the sixteen slots end: the count-in adds ticks, it takes none away.
    EXPECT_EQ(OnChannel10(Lines(counted.out), false), shifted);
    const std::vector<std::string> sticks = OnChannel10(Lines(counted.out), true);
    EXPECT_EQ(sticks, (std::vector<std::string>{"0 99 37 120", "0 99 37 0", "0 99 37 80",
                                                "0 99 37 0", "1 99 37 80", "1 99 37 0",
                                                "2 99 37 120", "2 99 37 0", "2 99 37 80",
                                                "2 99 37 0", "3 99 37 80", "3 99 37 0"}));
    for (const std::string bad : {"3", "-1", "one", ""}) {
        EXPECT_EQ(RunExport({"--count-in", bad, "--events", theme}).status, 2) << bad;
    }
    EXPECT_EQ(RunExport({"--count-in", "1", "--chords", theme}).status, 2);
}

TEST(ExportAdditions, ARangeOfSlotsLoopsAloneAsThoseSlotsWrittenOverAndOver) {
    ScratchFolder folder;
    Theme theme;
    theme.slots = {"O1/0", "O6/0", "O2/0", "O5/0", "O4/0", "0",    "O57/1", "O1/2",
                   "R1/0", "0",    "O27/0", "O5/0", "D57/0", "0", "O6/0",  "O4/0"};
    Theme repeated = theme;
    for (int p = 0; p < 16; ++p) repeated.slots[p] = theme.slots[4 + p % 4];
    const std::string path = WriteTheme(folder, "t.txt", theme);
    const std::string model = WriteTheme(folder, "m.txt", repeated);
    for (const std::string mode : {"--block", "--arpeggio"}) {
        SCOPED_TRACE(mode);
        const auto ranged = RunExport({mode, "--range", "5-8", "--loops", "4", "--events", path});
        ASSERT_EQ(ranged.status, 0) << ranged.err;
        EXPECT_EQ(ranged.out, RunExport({mode, "--events", model}).out);
    }
    EXPECT_EQ(RunExport({"--range=1-16", "--events", path}).out,
              RunExport({"--events", path}).out);
    for (const std::string bad : {"8-5", "0-4", "1-17", "5", "a-b", "5-"}) {
        EXPECT_EQ(RunExport({"--range", bad, "--events", path}).status, 2) << bad;
    }
}

TEST(ExportAdditions, ARampGivesTheMidiFileATempoAtEachPassItRaisesAndTheWavItsLength) {
    ScratchFolder folder;
    Theme waltz;
    waltz.meter = "5";  // 3 / 4 at 120: a half measure of 750 ms, 720 file ticks
    waltz.slots[1] = "O5/1";
    const std::string theme = WriteTheme(folder, "t.txt", waltz);
    const std::string mid = folder / "r.mid";
    ASSERT_EQ(RunExport({"--block", "--ramp", "2:5:128", "--loops", "7", theme, mid}).status, 0);
    const auto read =
        RunProgram("/usr/bin/python3", {SORVANTA_SOURCE_DIR "/tests/export/read_midi.py", mid});
    ASSERT_EQ(read.status, 0) << read.err;
    std::vector<std::string> tempi;
    for (const std::string& line : Lines(read.out)) {
        if (line.starts_with("tempo")) tempi.push_back(line);
    }
    // 120, 125 after two passes (beat 480 ms: 720 ms a half measure of 1.5 quarters gives
    // 480 000 us a quarter), 128 after four (beat 468 ms) and no more.
    EXPECT_EQ(tempi, (std::vector<std::string>{"tempo 0 0 500000", "tempo 0 23040 480000",
                                               "tempo 0 46080 468000"}));
    // The listing does not change with the tempo.
    EXPECT_EQ(RunExport({"--block", "--ramp", "2:5:128", "--loops", "7", "--events", theme}).out,
              RunExport({"--block", "--loops", "7", "--events", theme}).out);
    // The render lasts the passes at their tempi from the first chord: 2 x 16 x 750 + 2 x 16 x
    // 720 + 3 x 16 x 702 ms, less the period before the first tick, and a period of the last
    // tempo before the release, then the 2 s tail.
    const std::string wav = folder / "r.wav";
    ASSERT_EQ(RunExport({"--block", "--ramp", "2:5:128", "--loops", "7", theme, wav}).status, 0);
    const long long ms = 32 * 750 + 32 * 720 + 48 * 702 + 702 - 750;
    const std::string bytes = ReadBytes(wav);
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    std::uint32_t dataBytes = 0;
    for (int i = 3; i >= 0; --i)
        dataBytes = dataBytes << 8 | static_cast<unsigned char>(bytes[data + 4 + i]);
    EXPECT_EQ(dataBytes, 4 * (ms * 44100 / 1000 + 2 * 44100));
    for (const std::string bad : {"0:5", "17:5", "2:21", "2", "2:5:0", "2:5:501", "a:b",
                                  "2:5:fourth", "2:fifth", "2:5:130:fifth:x"}) {
        EXPECT_EQ(RunExport({"--ramp", bad, "--events", theme}).status, 2) << bad;
    }
    // A key move alone: the second pass is the theme a fifth up (C major's G major).
    Theme inG = waltz;
    inG.key = "7";
    const std::string moved = WriteTheme(folder, "g.txt", inG);
    const auto ramped = Lines(RunExport({"--block", "--ramp", "1:0:fifth", "--loops", "2",
                                         "--events", theme}).out);
    const auto model = Lines(RunExport({"--block", "--events", moved}).out);
    std::vector<std::string> secondPass;
    for (const std::string& line : ramped) {
        const long long tick = std::stoll(line.substr(0, line.find(' ')));
        if (tick >= 17) secondPass.push_back(std::to_string(tick - 16) + line.substr(line.find(' ')));
    }
    std::vector<std::string> modelAfterFirst;
    for (const std::string& line : model) {
        if (std::stoll(line.substr(0, line.find(' '))) >= 1) modelAfterFirst.push_back(line);
    }
    EXPECT_EQ(secondPass, modelAfterFirst);
}

// The SHA-256 of the listing, the .mid and the .wav of two example themes, as the export wrote
// them before drums, count-in, ranges and ramps were added: with none of them chosen they stay so.
// (The .wav's are those of the render that starts at the first chord, as the .mid does, and
// carries the theme's name as its title.)
TEST(ExportAdditions, WithEveryAdditionOffEveryStreamAndFileIsAsBefore) {
    const struct {
        std::vector<std::string> options;
        std::string theme;
        std::string events, mid, wav;
    } cases[] = {
        {{"--block"},
         "Waltz in G major (3-4).txt",
         "68de5c675452099b3359e9ee5fb68ef5c848709ceedbb699df665868e51a4ee8",
         "3992b23ad3b197b734f8a616d36ece006c014fcd00019dd5044f88e798b31950",
         "67a937ea0b3409d1d063818b28576a9dc4238cb20636234ecd76190484d45fab"},
        {{"--block"},
         "Arpeggiated 12-8 progression in D minor.txt",
         "73276d84b0f8a21a9e7ead5f51fd90af302697d6e7a933dc7b57b919f3b007d4",
         "8fa2ff0668891052d3c317a7bd2d702e5bc80489b7b63fbd9d8150b549223ef0",
         "e18ee721b31be156e9523d62c83edbe4e69055063edb525d6cb96d4c98ac08d8"},
        {{"--arpeggio", "--click", "--loops", "2"},
         "Waltz in G major (3-4).txt",
         "9ea8123832928e007361cf7851f55b133cf2dc63ce734d37312edf6257ee9bdd",
         "43ecdc2f45d76c5e3ddf7827c0e03866b863dd74f2a96e7f29b823b9321db90d",
         "522fc994e85742c7f44dd263fe182d2d889acb54141adb80e8b7e6b9f9765f5b"},
        {{"--arpeggio", "--click", "--loops", "2"},
         "Arpeggiated 12-8 progression in D minor.txt",
         "2b13412b9fb041e35f7a4e830a624aa1d43ceb8bf930b63f5661b5844e391359",
         "38e08b73fd651f490329bd55244b4cfcf8f5f6a574dee3ca22eba8325c5fe262",
         "c8ddbb6ba198f387db485058dc2c8577ebccb2fb864dc3b4d8b3c878d9b23796"},
    };
    ScratchFolder folder;
    const auto sha256 = [](const std::string& path) {
        const auto run = RunProgram("/usr/bin/sha256sum", {path});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out.substr(0, 64);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme + " " + c.options.front());
        const std::string theme = SORVANTA_SOURCE_DIR "/Theme/" + c.theme;
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--events", theme});
        const auto events = RunExport(args);
        ASSERT_EQ(events.status, 0) << events.err;
        const std::string listing = folder / "events.txt";
        std::ofstream(listing, std::ios::binary) << events.out;
        EXPECT_EQ(sha256(listing), c.events);
        for (const std::string output : {"out.mid", "out.wav"}) {
            args = c.options;
            args.insert(args.end(), {theme, folder / output});
            ASSERT_EQ(RunExport(args).status, 0);
            EXPECT_EQ(sha256(folder / output), output == "out.mid" ? c.mid : c.wav) << output;
        }
    }
}

}  // namespace
