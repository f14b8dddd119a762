// Theme files that no save ever writes: a huge one (100 MB, made at test time), binary bytes, an
// empty file and one of nothing but CR bytes. Each opens without a crash, both in the window's
// engine (OpenThemeFile, then a pass of playback) and in sorvanta-export --events, and its fields
// are what the reading rules make of it: white space separates tokens, a token fills its field up
// to the field's length or up to a NUL, missing tokens leave empty fields, everything after the
// 25th token is ignored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/document_fields.h"
#include "export/export_program.h"
#include "midi/recording_out.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/manual_timer.h"
#include "playback/open_theme.h"
#include "rules/display_texts.h"
#include "themefile/theme_file.h"

namespace {

using export_test::ProgramRun;
using export_test::RunExport;
using export_test::ScratchFolder;

using Fields = std::array<std::string, kDocumentFieldCount>;

// The 25 fields in file order.
Fields FieldsOf(const ThemeDocument& doc) {
    Fields fields;
    for (int k = 0; k < kDocumentFieldCount; ++k) fields[k] = std::string(FieldTextAt(doc, k));
    return fields;
}

const Fields kEmptyFields{};

// A theme as a file would hold it, for comparing with what a malformed file reads as.
const Fields kWaltzFields = {"7",    "5",     "160",  "33",   "22",   "1",     "O1/0",
                             "O6/0", "O2/0",  "O5/0", "O1/0", "O4/0", "O57/0", "O1/1",
                             "O4/0", "R57/1", "O6/0", "O2/0", "O1/2", "O5/0",  "O1/0",
                             "O1/0", "55",    "88",   "100"};

std::string Joined(const Fields& fields, std::size_t from = 0) {
    std::string text;
    for (std::size_t k = from; k < fields.size(); ++k) text += (k > from ? "\r\n" : "") + fields[k];
    return text;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// Opens `path` as the window does and plays one pass of the mode its check box would have (block
// chords where it has none); true when nothing sounds after Stop. `fields` and `name` receive the
// document's fields and theme name.
bool OpenAndPlay(const std::string& path, Fields& fields, std::string& name) {
    ManualTimer timer;
    auto engine = std::make_unique<Engine>(timer);
    SetDocumentDefaults(engine->doc);
    Recording recording;
    {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakeRecordingBackend(recording));
        MidiOutOpen(engine->midi, std::move(backends));
    }
    if (!OpenThemeFile(*engine, path)) return false;
    fields = FieldsOf(engine->doc);
    name = engine->doc.themeName != nullptr ? engine->doc.themeName : "(none)";
    CellTexts cells;
    BuildCellTexts(engine->doc, cells);

    StartPlayback(*engine, TextToInt(engine->doc.arpeggio) != 0);
    for (int t = 0; t < kSlotCount * kMaxPatternSteps; ++t) timer.Fire();
    SendWindowMessage(*engine, WM_STOPPLAYBACK);
    MidiOutClose(engine->midi);
    int sounding[16][128] = {};
    for (const RecordedMessage& m : recording.messages) {
        if ((m.status & 0xF0) != 0x90) continue;
        int& c = sounding[m.status & 0x0F][m.data1 & 0x7F];
        c = m.data2 > 0 ? c + 1 : std::max(0, c - 1);
    }
    for (const auto& channel : sounding) {
        for (const int c : channel) {
            if (c != 0) return false;
        }
    }
    return true;
}

struct Case {
    const char* file;
    std::string bytes;
    Fields fields;  // what the file reads as
};

// The fields of each file; what the exporter prints for each is the same as for a plain file of
// those fields.
TEST(MalformedThemes, OpenWithTheFieldsTheReadingRulesGive) {
    // Binary bytes: the C0 controls other than white space, DEL, and bytes above 127 are token
    // bytes like any other; a NUL ends a field's text, and the rest of its token is dropped. The
    // numbers in it read as far as their digits go: meter 5, tempo 240, arpeggio on.
    using namespace std::string_literals;
    const std::string binary = "\x01\x02\xff\x80"s + "\t" + "5\x1b[0m" + "\v" + "240\0xyz"s + " " +
                               "\xe3\x81\x82" + "\r\n" + "\x90\x91\x92" + "\f" + "1\x7f" + "\n" +
                               "O1/0" + std::string(40, '\xee') + "\r" + "\0abc"s;
    Fields binaryFields{};
    binaryFields[0] = "\x01\x02\xff\x80";
    binaryFields[1] = "5\x1b[0m";
    binaryFields[2] = "240";
    binaryFields[3] = "\xe3\x81\x82";
    binaryFields[4] = "\x90\x91\x92";
    binaryFields[5] = "1\x7f";
    binaryFields[6] = "O1/0" + std::string(25, '\xee');
    binaryFields[7] = "";  // "\0abc": nothing before the NUL

    // Numbers beyond the int range read as its ends; a program of INT_MIN has no "program - 1".
    const Fields beyondInt = {"99999999999",
                              "-99999999999",
                              "99999999999999999999",
                              "-2147483649",
                              "-99999999999",
                              "1",
                              "O1/0",
                              "O5/1",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "0",
                              "-99999999999",
                              "999999999",
                              "-99999999"};

    const Case cases[] = {
        {"beyond-int.txt", Joined(beyondInt), beyondInt},
        {"empty.txt", "", kEmptyFields},
        {"only-cr.txt", std::string(100000, '\r'), kEmptyFields},
        {"binary.txt", binary, binaryFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder folder;
        WriteBytes(folder / c.file, c.bytes);
        Fields fields;
        std::string name;
        EXPECT_TRUE(OpenAndPlay(folder / c.file, fields, name));
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(name, std::string(c.file).substr(0, std::string(c.file).find(".txt")));

        WriteBytes(folder / "plain.txt", Joined(c.fields));  // empty fields only at the end
        const ProgramRun run = RunExport({"--events", folder / c.file});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, RunExport({"--events", folder / "plain.txt"}).out);
    }
}

// An empty theme plays nothing: the two program changes at Play (program "" reads as 0, sent as 0),
// and no tick, for without a tempo there is no step period.
TEST(MalformedThemes, AnEmptyThemeExportsOnlyTheProgramChanges) {
    ScratchFolder folder;
    WriteBytes(folder / "only-cr.txt", std::string(3, '\r'));
    const ProgramRun run = RunExport({"--events", folder / "only-cr.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "-1 C0 0 0\n-1 C1 0 0\n");
}

// A terabyte that takes no disk: the waltz, then NUL bytes to 1 TB (a sparse file), and the same
// with the waltz beyond the first MiB. Only the first MiB is read, so the first opens with the
// waltz's fields and the second as an empty theme, both at once, in the window's engine and in
// the export tool alike.
TEST(MalformedThemes, ATerabyteThemeReadsOnlyItsFirstMebibyte) {
    constexpr off_t kTerabyte = off_t{1} << 40;
    ScratchFolder folder;
    struct Case {
        const char* file;
        off_t waltzAt;  // where the waltz's bytes start
        Fields expected;
    };
    const Case cases[] = {
        {"waltz-then-nul.txt", 0, kWaltzFields},
        {"nul-then-waltz.txt", off_t{kThemeReadLimit}, Fields{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder / c.file;
        const std::string waltz = Joined(kWaltzFields) + "\r\n";
        {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(::fseeko(file, c.waltzAt, SEEK_SET), 0);
            std::fwrite(waltz.data(), 1, waltz.size(), file);
            ASSERT_EQ(std::fclose(file), 0);
        }
        if (::truncate(path.c_str(), kTerabyte) != 0) {
            GTEST_SKIP() << "this file system holds no 1 TB file: " << std::strerror(errno);
        }

        Fields fields;
        std::string name;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(OpenAndPlay(path, fields, name));
        const auto opened = std::chrono::steady_clock::now();
        const ProgramRun run = RunExport({"--events", path});
        std::printf(
            "1 TB theme %s: opened and played in %lld ms, exported in %lld ms\n", c.file,
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(opened - start).count()),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - opened)
                                       .count()));
        EXPECT_EQ(fields, c.expected);

        WriteBytes(folder / "plain.txt", Joined(c.expected));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, RunExport({"--events", folder / "plain.txt"}).out);
        std::filesystem::remove(path);
    }
}

}  // namespace
