// Takes: the chords of the model and a played melody kept from Play to Stop, the limits of the
// take memory, and the take written as a Standard MIDI File and read back with mido.
#include "playback/takes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "playback/control.h"
#include "playback/edits.h"
#include "playback/lead_sheet.h"
#include "playback/take_export.h"
#include "playback/ticks.h"
#include "musicxml_reading.h"
#include "take_rig.h"

namespace {

struct FileEvent {
    int track;
    long long tick;
    std::string what;  // "90 60 100", "tempo 500000", "signature 4 4"
    bool operator==(const FileEvent&) const = default;
};
void PrintTo(const FileEvent& e, std::ostream* os) {
    *os << "{" << e.track << ", " << e.tick << ", " << e.what << "}";
}

struct MidiDump {
    std::string header;
    std::vector<std::string> names;
    std::vector<FileEvent> events;  // messages, tempo and signatures, in file order
    std::vector<FileEvent> ends;
};

MidiDump ReadBack(const std::string& path) {
    const std::string command =
        "/usr/bin/python3 " SORVANTA_SOURCE_DIR "/tests/export/read_midi.py '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    MidiDump dump;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind, rest;
        in >> kind;
        if (kind == "file") {
            std::getline(in >> std::ws, dump.header);
            continue;
        }
        if (kind == "name") {
            std::getline(in >> std::ws, rest);
            dump.names.push_back(rest);
            continue;
        }
        FileEvent e{};
        in >> e.track >> e.tick;
        std::getline(in >> std::ws, rest);
        if (kind == "message") {
            unsigned status = 0;
            int d1 = 0, d2 = 0;
            std::istringstream(rest) >> std::hex >> status >> std::dec >> d1 >> d2;
            std::ostringstream what;
            what << std::hex << std::uppercase << status << std::dec << " " << d1 << " " << d2;
            e.what = what.str();
            dump.events.push_back(e);
        } else if (kind == "tempo" || kind == "signature") {
            std::istringstream fields(rest);
            std::string first, second;
            fields >> first >> second;
            e.what = kind + " " + first + (kind == "signature" ? " " + second : "");
            dump.events.push_back(e);
        } else if (kind == "end") {
            dump.ends.push_back(e);
        } else {
            ADD_FAILURE() << "unexpected: " << line;
        }
    }
    return dump;
}

std::vector<FileEvent> OnTrack(const MidiDump& dump, int track) {
    std::vector<FileEvent> out;
    for (const FileEvent& e : dump.events) {
        if (e.track == track) out.push_back(e);
    }
    return out;
}

std::string Hex(const Msg& m) {
    std::ostringstream what;
    what << std::hex << std::uppercase << m.status << std::dec << " " << m.data1 << " " << m.data2;
    return what.str();
}

struct Scratch {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sorvanta-takes-" + std::to_string(getpid()));
    Scratch() { std::filesystem::create_directories(folder); }
    ~Scratch() { std::filesystem::remove_all(folder); }
    std::string operator/(const char* name) const { return (folder / name).string(); }
};

// Block chords in 4/4 at 120: a tick every 1000 ms is half a measure, 960 file ticks; the first
// tick sits on the second bar line, 1920.
TEST(Takes, TwoPassesWithAMelodyLandOnTheBeatGrid) {
    TakeRig rig({"O1/0", "O4/0", "O5/0", "O1/0", "O6/0", "O2/0", "O5/0", "O1/0", "O4/0", "0",
                 "O2/0", "O5/0", "O1/0", "O6/0", "O4/0", "O5/7/0"});
    // A key struck 300 ms before Play, held into the first tick.
    rig.Key(kPlayNs - 300 * kMs, 60, 90);
    std::vector<FileEvent> expectedMelody = {{2, 0, "C2 0 0"},  // the treble program
                                             {2, 672, "92 60 90"}};
    std::vector<FileEvent> expectedChords = {{1, 960, "C0 0 0"}, {1, 960, "C1 0 0"}};
    for (int tick = 0; tick < 32; ++tick) {
        const std::int64_t deadline = rig.Tick();
        const long long at = 1920 + 960LL * tick;
        for (const Msg& m : rig.playback.Take()) ADD_FAILURE() << "sent outside a tick: " << m;
        if (tick == 0) {
            rig.Key(deadline + 20 * kMs, 60, 0);
            expectedMelody.push_back({2, at + 19, "92 60 0"});  // 20 ms is 19.2 ticks
        }
        // A quarter note on the second beat of each half measure, played 3 ms late.
        const int note = 64 + tick % 5;
        rig.Key(deadline + 503 * kMs, note, 100);
        rig.Key(deadline + 900 * kMs, note, 0);
        expectedMelody.push_back({2, at + 483, "92 " + std::to_string(note) + " 100"});
        expectedMelody.push_back({2, at + 864, "92 " + std::to_string(note) + " 0"});
    }
    // The model's stream as the back end heard it, placed on the grid: tick k at 1920 + 960k.
    {
        PlaybackRig model;
        for (int p = 0; p < kSlotCount; ++p) {
            SlotText(model.engine.doc, p).set(SlotText(rig.playback.engine.doc, p).view());
        }
        StartPlayback(model.engine, false);
        model.Take();
        for (int tick = 0; tick < 32; ++tick) {
            for (const Msg& m : model.Fire())
                expectedChords.push_back({1, 1920 + 960LL * tick, Hex(m)});
        }
    }
    const std::int64_t stopAt = rig.nextDeadline - 50 * kMs;
    rig.Key(stopAt - 25 * kMs, 72, 80);  // still held at Stop: released at the end
    rig.Stop(stopAt);
    const long long end = 1920 + 960LL * 32 - 48;
    expectedMelody.push_back({2, end - 24, "92 72 80"});
    expectedMelody.push_back({2, end, "92 72 0"});

    ASSERT_EQ(ListTakes(*rig.takes, stopAt).size(), 1u);
    Scratch scratch;
    std::string error;
    ASSERT_EQ(ExportTake(*rig.takes, 0, stopAt, scratch / "take.mid", error),
              TakeExportResult::Written)
        << error;
    const MidiDump dump = ReadBack(scratch / "take.mid");
    EXPECT_EQ(dump.header, "1 480 3");
    EXPECT_EQ(OnTrack(dump, 0),
              (std::vector<FileEvent>{{0, 0, "signature 4 4"}, {0, 0, "tempo 500000"}}));
    const std::vector<FileEvent> melody = OnTrack(dump, 2);
    EXPECT_EQ(melody, expectedMelody);
    for (std::size_t i = 0; i < std::max(melody.size(), expectedMelody.size()); ++i) {
        if (i >= melody.size() || i >= expectedMelody.size() || !(melody[i] == expectedMelody[i])) {
            ADD_FAILURE() << "first difference at " << i;
            if (i < melody.size()) PrintTo(melody[i], &std::cerr);
            break;
        }
    }
    // The last chord still sounds at Stop in the take: its releases come at the end.
    std::vector<FileEvent> chords = OnTrack(dump, 1);
    ASSERT_GE(chords.size(), expectedChords.size());
    const std::vector<FileEvent> endReleases(
        chords.begin() + static_cast<std::ptrdiff_t>(expectedChords.size()), chords.end());
    chords.resize(expectedChords.size());
    EXPECT_EQ(chords, expectedChords);
    EXPECT_FALSE(endReleases.empty());
    for (const FileEvent& e : endReleases) {
        EXPECT_EQ(e.tick, end);
        EXPECT_EQ(e.what.substr(e.what.size() - 2), " 0") << e.what;
    }
    for (const FileEvent& e : dump.ends) EXPECT_EQ(e.tick, end);
}

// A tempo edit and a meter edit while the arpeggio plays: the tempo map and the time signature
// change at the first tick of the new period, so the bars stay where they sounded.
TEST(Takes, EditsChangeTheTempoMapWhereTheyTookEffect) {
    TakeRig rig({"O1/0", "O4/0"}, /*arpeggio=*/true);
    Engine& engine = rig.playback.engine;
    const int eighthMs = rig.playback.timer.periodMs();  // 4/4 at 120: 250 ms an eighth
    ASSERT_EQ(eighthMs, 250);
    std::int64_t t = 0;
    for (int i = 0; i < 8; ++i) t = rig.Tick();  // one measure
    rig.Key(t + 10 * kMs, 67, 100);

    ApplyTempo(engine, 60, true);  // the next tick one new period after the edit
    const std::int64_t editAt = t + 100 * kMs;
    rig.nextDeadline = editAt + rig.playback.timer.periodMs() * kMs;
    rig.NoteSettings(editAt);
    for (int i = 0; i < 8; ++i) t = rig.Tick();
    ApplyMeter(engine, 5, true);  // 3/4
    rig.nextDeadline = t + 200 * kMs + rig.playback.timer.periodMs() * kMs;
    rig.NoteSettings(t + 200 * kMs);
    for (int i = 0; i < 6; ++i) t = rig.Tick();
    rig.Stop(t + 100 * kMs);
    ASSERT_EQ(rig.takes->kept.size(), 1u);
    EXPECT_EQ(rig.takes->kept[0].settings.size(), 3u);

    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(TakeMidiBytes(rig.takes->kept[0], bytes), TakeExportResult::Written);
    Scratch scratch;
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(
        scratch / "edits.mid", {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, error));
    const MidiDump dump = ReadBack(scratch / "edits.mid");
    // The first bar (1920) is the lead-in; eight eighths later the tempo halves, eight more and
    // the bar turns to 3/4.
    EXPECT_EQ(OnTrack(dump, 0), (std::vector<FileEvent>{{0, 0, "signature 4 4"},
                                                        {0, 0, "tempo 500000"},
                                                        {0, 1920 + 8 * 240, "tempo 1000000"},
                                                        {0, 1920 + 16 * 240, "signature 3 4"}}));
    // The key struck 10 ms after the eighth tick: between it and the next, 600 ms later.
    const std::vector<FileEvent> melody = OnTrack(dump, 2);
    ASSERT_GE(melody.size(), 2u);
    EXPECT_EQ(melody[1], (FileEvent{2, 1920 + 7 * 240 + 4, "92 67 100"}));
}

TEST(Takes, ATakeWithoutAPlayedNoteWritesNothing) {
    TakeRig rig({"O1/0"});
    rig.Key(kPlayNs + 10 * kMs, 60, 0);  // a release with no strike
    RecordTakeInput(*rig.takes, kPlayNs + 20 * kMs, {0xB2, 64, 127});
    for (int i = 0; i < 4; ++i) rig.Tick();
    // A note struck long before Play belongs to no bar of this take.
    rig.Key(kPlayNs - kInputLeadNs / 2, 60, 100);
    rig.Stop(rig.nextDeadline);
    Scratch scratch;
    std::string error;
    EXPECT_EQ(ExportTake(*rig.takes, 0, 0, scratch / "none.mid", error), TakeExportResult::NoNotes);
    EXPECT_EQ(ExportTake(*rig.takes, 1, 0, scratch / "none.mid", error), TakeExportResult::NoTake);
    EXPECT_FALSE(std::filesystem::exists(scratch / "none.mid"));
}

// The last eight takes stay, newest first in the list, the running one at its head; a long take
// keeps its last 30 minutes and at most 200 000 events.
TEST(Takes, TheTakeMemoryKeepsItsLimits) {
    auto takes = std::make_unique<Takes>();
    std::int64_t now = kPlayNs;
    for (int take = 0; take < 10; ++take) {
        BeginTake(*takes, now);  // ends the one before
        RecordTakeInput(*takes, now + kMs, {0x92, static_cast<std::uint8_t>(40 + take), 100});
        now += (take + 1) * 20'000 * kMs;  // longer than the lead-in of the next
    }
    ASSERT_EQ(takes->kept.size(), static_cast<std::size_t>(kKeptTakes));
    EXPECT_EQ(takes->kept.front().events.at(0).data1, 41);
    EndTake(*takes, now);
    ASSERT_EQ(takes->kept.size(), static_cast<std::size_t>(kKeptTakes));
    EXPECT_EQ(takes->kept.front().events.at(0).data1, 42);  // takes 0 and 1 were dropped
    EXPECT_EQ(takes->kept.back().events.at(0).data1, 49);

    BeginTake(*takes, now);
    const std::vector<TakeSummary> list = ListTakes(*takes, now + 1500 * kMs);
    ASSERT_EQ(list.size(), 9u);
    EXPECT_TRUE(list[0].running);
    EXPECT_EQ(list[0].lengthMs, 1500);
    EXPECT_EQ(list[1].lengthMs, 200'000);  // the last take ended
    EXPECT_EQ(list[8].lengthMs, 60'000);
    EndTake(*takes, now);

    // 40 minutes of input, one event every 10 ms: only the last 30 minutes stay.
    const std::int64_t start = now + 1000 * kMs;
    BeginTake(*takes, start);
    const std::int64_t minutes40 = 40LL * 60 * 1000 * kMs;
    for (std::int64_t at = start; at < start + minutes40; at += 10 * kMs) {
        RecordTakeInput(*takes, at, {0x92, 60, 1});
    }
    EndTake(*takes, start + minutes40);
    const Take& long1 = takes->kept.back();
    EXPECT_TRUE(long1.cut);
    EXPECT_EQ(long1.events.size(), 180'000u);
    EXPECT_GE(long1.events.front().timeNs, start + minutes40 - kMaxTakeNs);

    // A flood of 250 000 events in 25 seconds: the last 200 000.
    const std::int64_t flood = start + minutes40 + 1000 * kMs;
    BeginTake(*takes, flood);
    for (int i = 0; i < 250'000; ++i) {
        RecordTakeInput(*takes, flood + i * 100'000LL,
                        {0x92, static_cast<std::uint8_t>(i % 128), 1});
    }
    EndTake(*takes, flood + 25'000 * kMs);
    const Take& long2 = takes->kept.back();
    EXPECT_TRUE(long2.cut);
    ASSERT_EQ(long2.events.size(), kMaxTakeEvents);
    EXPECT_EQ(long2.events.front().timeNs, flood + 50'000 * 100'000LL);
    EXPECT_EQ(long2.events.back().timeNs, flood + 249'999 * 100'000LL);
    EXPECT_EQ(takes->kept.size(), static_cast<std::size_t>(kKeptTakes));
}

// The last take as a lead sheet: the first bar is what came before Play, the chord symbols stand
// where their slots began, and the melody sits on the sixteenth grid, tied across the bar line.
TEST(Takes, ATakeAsALeadSheetPutsTheMelodyOnTheMetersGrid) {
    TakeRig rig({"O1/0", "O4/0", "O5/0", "O1/0"});
    ASSERT_EQ(rig.playback.timer.periodMs(), 1000);  // 4/4 at 120: a half measure a tick
    std::array<ChordName, kSlotCount> names;
    const ResolvedSlots held{};
    SlotChordNames(rig.playback.engine.doc, rig.playback.engine.frame, held, names);
    const std::int64_t first = rig.Tick();
    rig.Key(first, 64, 90);               // E4 on the first chord, a quarter long
    rig.Key(first + 500 * kMs, 64, 0);
    rig.Key(first + 1510 * kMs, 67, 90);  // G4 10 ms late, over the bar line
    for (int i = 0; i < 3; ++i) rig.Tick();
    rig.Key(first + 3000 * kMs, 67, 0);
    rig.Stop(first + 3500 * kMs);

    LeadSheet sheet;
    ASSERT_EQ(TakeLeadSheet(rig.takes->kept[0], names, sheet), TakeExportResult::Written);
    const auto measures = musicxml_test::Measures(MusicXmlText(sheet));
    ASSERT_EQ(measures.size(), 3u);  // the bar before Play, then the four slots' two measures
    const auto names_of = [](const std::vector<musicxml_test::Item>& items) {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item.name + (item.tieStart ? "~" : "") + ":" + std::to_string(item.duration));
        return out;
    };
    EXPECT_EQ(names_of(measures[0]), (std::vector<std::string>{"rest:48"}));
    // G4 at 1.51 s, 1450 ticks after the first chord: on the sixteenth at 1440, beat 4.
    EXPECT_EQ(names_of(measures[1]), (std::vector<std::string>{"C:0", "E4:12", "rest:12", "F:0",
                                                               "rest:12", "G4~:12"}));
    EXPECT_TRUE(measures[2][1].tieStop);
    EXPECT_EQ(measures[2][0].name, "G");
    EXPECT_EQ(measures[2][1].name, "G4");

    TakeRig silent({"O1/0"});
    silent.Tick();
    silent.Stop(kPlayNs + 2000 * kMs);
    EXPECT_EQ(TakeLeadSheet(silent.takes->kept[0], names, sheet), TakeExportResult::NoNotes);
}

}  // namespace
