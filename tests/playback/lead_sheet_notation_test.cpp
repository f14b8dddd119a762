// The lead sheet opened by a notation program: MuseScore 3 (Debian's musescore3) imports the
// MusicXML and writes it back, printing no error, with our chord symbols and notes in it. Skips
// where mscore3 is not installed (scripts/test's notation stage installs it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "harmony/pitch_frame.h"
#include "musicxml_reading.h"
#include "playback/lead_sheet.h"

// POSIX leaves this declaration to the program. Convert copies the test's own environment from it
// into the child's.
extern char** environ;

namespace {

using musicxml_test::Item;
using musicxml_test::Measures;

// An absolute path, because posix_spawn does not search PATH, and the installed check must test
// the very file that is run.
constexpr const char* kNotationProgram = "/usr/bin/mscore3";

// A file that cannot be opened reads as an empty string, which is how the test notices that no
// converted file was written.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Folder {
    Folder() {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string of
        // our own.
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvanta-xml-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() {
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // process if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// Runs the notation program on the offscreen platform, with a home of its own, converting `in`
// to `out`; what it printed comes back.
std::string Convert(const Folder& folder, const std::string& in, const std::string& out) {
    const std::string log = folder / "log";
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "HOME=" + (folder / "home"),
                                    "XDG_RUNTIME_DIR=" + (folder / "run")};
    std::filesystem::create_directories(folder / "home");
    std::filesystem::create_directories(folder / "run");
    // The XDG rules want the runtime directory open to its owner alone, and Qt prints a warning
    // about other permissions.
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    // The three names set above are dropped from the inherited entries, so each appears once and
    // the child cannot pick up the user's value.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("HOME=") && !entry.starts_with("QT_QPA_PLATFORM=") &&
            !entry.starts_with("XDG_RUNTIME_DIR="))
            env.push_back(entry);
    }
    // These pointers lead into the strings of `env`, which must not grow or change from here until
    // the spawn. The closing null marks the end of the list.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: descriptor 1 is opened on the log first, then 2 is made a copy of it, so
    // both streams share one file and one write position.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> args = {kNotationProgram, "-o", out, in};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // If the spawn fails, waitpid is skipped and -1 stays here, which does not count as a normal
    // exit, so the expectation below fails.
    int status = -1;
    if (posix_spawn(&pid, kNotationProgram, &actions, nullptr, argv.data(), envp.data()) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(log);
    return ReadAll(log);
}

std::vector<std::string> ErrorLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::string lower = line;
        // tolower is undefined for negative values, hence the unsigned char for bytes above 127.
        // Only the copy is lowered; the line is reported as printed.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("error") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// The chord symbols, and the pitched notes with their durations, tied notes counted once.
std::vector<std::string> Content(const std::string& xml) {
    // The "chord " prefix keeps a symbol F# apart from a note. Rests are left out, and a note's
    // tied continuation is skipped, so a different split into tied parts does not change the list.
    std::vector<std::string> content;
    for (const auto& measure : Measures(xml)) {
        for (const Item& item : measure) {
            if (item.harmony) {
                content.push_back("chord " + item.name);
            } else if (item.name != "rest" && !item.tieStop) {
                content.push_back(item.name);
            }
        }
    }
    return content;
}

TEST(LeadSheetNotation, ANotationProgramImportsItWithoutErrorAndReadsOurChordsAndNotes) {
    if (access(kNotationProgram, X_OK) != 0) {
        GTEST_SKIP() << kNotationProgram << " is not installed (the notation stage of "
                     << "scripts/test installs musescore3)";
    }
    // Every kind of symbol the theme's codes can make, in F sharp major, then a melody with ties
    // across bar lines and a triplet.
    ThemeDocument doc;
    doc.key.set("6");
    doc.meter.set("8");
    doc.bpm.set("100");
    doc.trebleProgram.set("1");
    doc.rangeNote.set("60");
    const std::array<const char*, kSlotCount> slots = {
        "O1/0", "O57/1", "R47/0", "O4/2", "P4/0", "O57/0", "D57/3", "DR7/0",
        "SR27/1", "O17/0", "O67/2", "R5/0", "P57/0", "R57/0", "P27/0", "O1/0"};
    for (int p = 0; p < kSlotCount; ++p) SlotText(doc, p).set(slots[static_cast<std::size_t>(p)]);
    std::array<ChordName, kSlotCount> names;
    ResolvedSlots held{};
    SlotChordNames(doc, PitchFrame{}, held, names);
    LeadSheet sheet;
    ASSERT_TRUE(ThemeLeadSheet(doc, names, false, 600, "Song", sheet));
    // Each entry is start, end and MIDI pitch, with 480 ticks to a quarter and 1920 to a measure.
    // The note from 960 to 2400 crosses the bar line at 1920; the three 160-tick notes from 2400
    // fill one quarter as a triplet. The last note runs from measure 4 to the end of measure 8, 8
    // x 1920 = 15360.
    sheet.notes = {{0, 480, 66},     {480, 720, 68},    {720, 960, 70},  {960, 2400, 73},
                   {2400, 2560, 71}, {2560, 2720, 70},  {2720, 2880, 68}, {2880, 4800, 66},
                   {4800, 5280, 61}, {5760, 15360, 66}};

    Folder folder;
    const std::string ours = folder / "ours.musicxml";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // program reads it.
    std::ofstream(ours, std::ios::binary) << MusicXmlText(sheet);
    const std::string back = folder / "back.musicxml";
    const std::string log = Convert(folder, ours, back);
    EXPECT_EQ(ErrorLines(log), std::vector<std::string>{}) << log;
    const std::string written = ReadAll(back);
    ASSERT_FALSE(written.empty()) << log;
    // Both files go through the same reader, so differences in XML layout do not count.
    EXPECT_EQ(Content(written), Content(ReadAll(ours)));
    EXPECT_EQ(Measures(written).size(), 8u);
}

}  // namespace
