// The .mid output of sorvanta-export, read back with mido: the same messages as --events, in the
// same order, on the meter's grid, with tempo, time signature and track names, and every note
// still sounding released at the end.
#include <gtest/gtest.h>

#include <set>

#include "export/export_program.h"

namespace {

using export_test::Lines;
using export_test::RunExport;
using export_test::RunProgram;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

struct MidiMessage {
    long long time;
    std::string message;  // "STATUS DATA1 DATA2" as --events writes it
};

struct MidiDump {
    std::string header;              // "TYPE TICKS_PER_QUARTER TRACKS"
    std::vector<std::string> names;  // "TRACK NAME"
    std::vector<std::string> meta;   // tempo and time signature: "KIND TRACK TIME VALUES..."
    std::vector<std::string> ends;   // "TRACK TIME"
    std::vector<MidiMessage> messages;
    std::vector<int> messageTracks;
    std::vector<std::string> other;
};

MidiDump ReadMidi(const std::string& path) {
    const auto run = RunProgram("/usr/bin/python3", {SORVANTA_SOURCE_DIR "/tests/export/read_midi.py", path});
    EXPECT_EQ(run.status, 0) << run.err;
    MidiDump dump;
    for (const std::string& line : Lines(run.out)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        std::string rest;
        std::getline(in >> std::ws, rest);
        if (kind == "file") {
            dump.header = rest;
        } else if (kind == "name") {
            dump.names.push_back(rest);
        } else if (kind == "tempo" || kind == "signature") {
            dump.meta.push_back(kind + " " + rest);
        } else if (kind == "end") {
            dump.ends.push_back(rest);
        } else if (kind == "message") {
            std::istringstream fields(rest);
            int track = 0;
            long long time = 0;
            fields >> track >> time;
            std::string message;
            std::getline(fields >> std::ws, message);
            dump.messages.push_back({time, message});
            dump.messageTracks.push_back(track);
        } else {
            dump.other.push_back(line);
        }
    }
    return dump;
}

// The --events lines as file messages: tick -1 and tick 0 at the start, tick k at k grid steps.
std::vector<MidiMessage> OnGrid(const std::vector<std::string>& eventLines, long long ticksPerStep) {
    std::vector<MidiMessage> messages;
    for (const std::string& line : eventLines) {
        const long long tick = std::stoll(line);
        messages.push_back({std::max(tick, 0LL) * ticksPerStep, line.substr(line.find(' ') + 1)});
    }
    return messages;
}

void ExpectSameMessages(const std::vector<MidiMessage>& actual, const std::vector<MidiMessage>& expected) {
    ASSERT_GE(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].time, expected[i].time) << "message " << i << ": " << expected[i].message;
        EXPECT_EQ(actual[i].message, expected[i].message) << "message " << i;
    }
}

struct GridCase {
    const char* meter;
    const char* bpm;
    const char* mode;
    const char* signature;  // numerator, denominator, MIDI clocks per beat, 32nds per quarter
    const char* tempo;      // microseconds per quarter note
    long long ticksPerStep; // at 480 ticks per quarter
    long long ticks;        // in one pass: 16 slots, or 16 x the steps of the meter's pattern
};

// The tempo gives each grid step the length of the timer period: 4/4 at 120 BPM has half
// measures of 1000 ms (quarter 500 ms) and eighths of 250 ms; 9/8 at 120 has half measures of
// 750 ms, two and a quarter quarter notes (333 333 us each); 6/8 at 90 arpeggiates every 222 ms
// (quarter 444 000 us); 3/8 at 120 has half measures of 750 ms, three sixteenths (quarter 1 s);
// 2/2 at 120 has half measures of 500 ms, two quarters.
TEST(ExportMidiFile, HoldsTheEventsOnTheMeterGrid) {
    const GridCase cases[] = {
        {"8", "120", "--block", "4 4 24 8", "500000", 960, 16},
        {"8", "120", "--arpeggio", "4 4 24 8", "500000", 240, 128},
        {"7", "120", "--block", "9 8 36 8", "333333", 1080, 16},
        {"3", "90", "--arpeggio", "6 8 36 8", "444000", 240, 96},
        {"6", "120", "--block", "3 8 12 8", "1000000", 360, 16},
        {"0", "120", "--block", "2 2 48 8", "250000", 960, 16},
    };
    ScratchFolder folder;
    for (const GridCase& c : cases) {
        SCOPED_TRACE(std::string("meter ") + c.meter + " at " + c.bpm + " " + c.mode);
        Theme theme;
        theme.meter = c.meter;
        theme.bpm = c.bpm;
        const std::string themePath = WriteTheme(folder, "waltz.txt", theme);
        const std::string midiPath = folder / "waltz.mid";
        const auto events = RunExport({c.mode, "--events", themePath});
        const auto run = RunExport({c.mode, themePath, midiPath});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");

        const MidiDump dump = ReadMidi(midiPath);
        EXPECT_EQ(dump.header, "1 480 2");
        EXPECT_EQ(dump.names, (std::vector<std::string>{"0 waltz", "1 Treble and bass"}));
        EXPECT_EQ(dump.meta, (std::vector<std::string>{std::string("signature 0 0 ") + c.signature,
                                                       std::string("tempo 0 0 ") + c.tempo}));
        EXPECT_TRUE(dump.other.empty()) << ::testing::PrintToString(dump.other);
        for (const int track : dump.messageTracks) EXPECT_EQ(track, 1);

        const std::vector<MidiMessage> expected = OnGrid(Lines(events.out), c.ticksPerStep);
        ExpectSameMessages(dump.messages, expected);
        // What follows the events are releases, at the end of the last step.
        const long long end = c.ticks * c.ticksPerStep;
        for (std::size_t i = expected.size(); i < dump.messages.size(); ++i) {
            EXPECT_EQ(dump.messages[i].time, end);
            EXPECT_TRUE(dump.messages[i].message.ends_with(" 0")) << dump.messages[i].message;
        }
        EXPECT_EQ(dump.ends.back(), "1 " + std::to_string(end));
    }
}

// The theme's first and last slots hold chords, so at the end of a pass the last slot still
// sounds. Slot 15 is O5/0: chord 67 71 62, bass 55, voices 67 71 74, low note 55.
TEST(ExportMidiFile, ReleasesEveryNoteStillSoundingAtTheEnd) {
    struct EndCase {
        const char* mode;
        long long ticksPerStep;  // a half measure or an eighth note of 4/4
        long long end;           // 16 half measures, or 128 eighths
        std::set<std::string> sounding;
    };
    const EndCase cases[] = {
        // Block: slot 15's chord and bass.
        {"--block", 960, 16 * 960, {"90 62", "90 67", "90 71", "91 55"}},
        // Arpeggio: slot 15 strikes 55 62 67 71 79 74 71 67, releasing what slot 0 struck on the
        // same steps (55 60 64 72 67 64 60); slot 0's low note 48 stays on channel 1 (an odd slot
        // releases no low note there) and channel 2 moved from 48 to 55.
        {"--arpeggio", 240, 128 * 240, {"90 48", "90 55", "90 62", "90 67", "90 71", "90 74", "90 79", "91 55"}},
    };
    ScratchFolder folder;
    Theme theme;
    theme.slots[15] = "O5/0";
    const std::string themePath = WriteTheme(folder, "theme.txt", theme);
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string midiPath = folder / "theme.mid";
        ASSERT_EQ(RunExport({c.mode, themePath, midiPath}).status, 0);
        const auto events = Lines(RunExport({c.mode, "--events", themePath}).out);
        const MidiDump dump = ReadMidi(midiPath);
        ExpectSameMessages(dump.messages, OnGrid(events, c.ticksPerStep));

        std::set<std::string> released;
        for (std::size_t i = events.size(); i < dump.messages.size(); ++i) {
            const MidiMessage& m = dump.messages[i];
            EXPECT_EQ(m.time, c.end);
            ASSERT_TRUE(m.message.ends_with(" 0")) << m.message;
            released.insert(m.message.substr(0, m.message.size() - 2));
        }
        EXPECT_EQ(released, c.sounding);
    }
}

}  // namespace
