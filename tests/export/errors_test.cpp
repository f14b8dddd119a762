// Bad input to sorvanta-export: one line on standard error naming the problem, exit status 2,
// nothing on standard output and no output file, not even a partial one. Plus --version and
// --help.
#include <gtest/gtest.h>

#include <functional>

#include "export/export_program.h"

namespace {

using export_test::Lines;
using export_test::ProgramRun;
using export_test::RunExport;
using export_test::RunProgram;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

// Holds a run to the rules for bad input; `mentions` ties the message to the problem at hand, so
// that a refusal for some other reason does not pass.
void ExpectBadInput(const ProgramRun& run, const std::string& mentions) {
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // A failed ASSERT leaves only this helper, so the caller still goes on to check the folder for
    // leftover files.
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n"));
    EXPECT_NE(run.err.find(mentions), std::string::npos) << run.err << " should mention " << mentions;
}

struct BadInputCase {
    const char* what;
    // A function rather than a ready list, because the paths depend on a scratch folder that is
    // made anew for each case. Calling it also writes the theme or creates the folders that the
    // case needs.
    std::function<std::vector<std::string>(const ScratchFolder&)> args;
    const char* mentions;  // a piece of the message that names the problem
};

TEST(ExportBadInput, OneLineExitTwoAndNoOutputFile) {
    const auto theme = [](const ScratchFolder& f) { return WriteTheme(f, "theme.txt", Theme{}); };
    // At BPM 0 there is no step period. The --events listing accepts such a theme and shows just
    // the program changes, so the cases below use it with output files, which are refused.
    const auto noStep = [](const ScratchFolder& f) {
        Theme t;
        t.bpm = "0";
        return WriteTheme(f, "theme.txt", t);
    };
    // 10 is one past the highest meter, 9, and leaves the theme without a step period although its
    // BPM is good.
    const auto badMeter = [](const ScratchFolder& f) {
        Theme t;
        t.meter = "10";
        return WriteTheme(f, "theme.txt", t);
    };
    // Puts a folder where a file is expected, which serves for a theme that cannot be read as well
    // as for an output name already taken.
    const auto folderNamed = [](const ScratchFolder& f, const std::string& name) {
        std::filesystem::create_directory(f.path / name);
        return f / name;
    };
    // The lambdas capture the helpers above by reference, which holds because the table is used up
    // inside this test. Option values appear both as "--loops 0" and as "--loops=two", so both
    // spellings are covered. 10001 is one past the limit on loops, while the 2000 of the WAV case
    // is within it, so there the length of the sound is what gets refused: eight measures of 4/4
    // at 120 BPM are 32 beats of half a second, 16 s a pass.
    const BadInputCase cases[] = {
        {"missing theme", [](auto& f) { return std::vector<std::string>{"--events", f / "missing.txt"}; }, "missing.txt"},
        {"missing theme for a file", [](auto& f) { return std::vector<std::string>{f / "missing.txt", f / "out.mid"}; }, "missing.txt"},
        {"theme is a folder", [&](auto& f) { return std::vector<std::string>{"--events", folderNamed(f, "dir.txt")}; }, "dir.txt"},
        {"theme is a device", [](auto&) { return std::vector<std::string>{"--events", "/dev/null"}; }, "/dev/null"},
        {"output folder missing", [&](auto& f) { return std::vector<std::string>{theme(f), f / "nowhere/out.mid"}; }, "nowhere/out.mid"},
        // The file is written in full and only the last step, the rename, fails.
        {"output .mid is a folder", [&](auto& f) { return std::vector<std::string>{theme(f), folderNamed(f, "taken.mid")}; }, "taken.mid"},
        {"output .wav is a folder", [&](auto& f) { return std::vector<std::string>{theme(f), folderNamed(f, "taken.wav")}; }, "taken.wav"},
        {"unknown option", [&](auto& f) { return std::vector<std::string>{"--loud", "--events", theme(f)}; }, "--loud"},
        {"loops zero", [&](auto& f) { return std::vector<std::string>{"--loops", "0", "--events", theme(f)}; }, "--loops"},
        {"loops negative", [&](auto& f) { return std::vector<std::string>{"--loops", "-2", "--events", theme(f)}; }, "--loops"},
        {"loops not a number", [&](auto& f) { return std::vector<std::string>{"--loops=two", theme(f), f / "out.mid"}; }, "--loops"},
        {"loops fraction", [&](auto& f) { return std::vector<std::string>{"--loops", "1.5", "--events", theme(f)}; }, "--loops"},
        {"loops beyond the limit", [&](auto& f) { return std::vector<std::string>{"--loops", "10001", theme(f), f / "out.mid"}; }, "at most 10000"},
        {"loops beyond any int", [&](auto& f) { return std::vector<std::string>{"--loops=99999999999999999999", "--events", theme(f)}; }, "at most 10000"},
        {"loops without a value", [&](auto& f) { return std::vector<std::string>{"--events", theme(f), "--loops"}; }, "--loops"},
        {"rate neither 44100 nor 48000", [&](auto& f) { return std::vector<std::string>{"--rate", "22050", theme(f), f / "out.wav"}; }, "--rate"},
        {"rate without a value", [&](auto& f) { return std::vector<std::string>{theme(f), f / "out.wav", "--rate"}; }, "--rate"},
        {"rate for a .mid", [&](auto& f) { return std::vector<std::string>{"--rate=48000", theme(f), f / "out.mid"}; }, "audio output"},
        {"rate with --events", [&](auto& f) { return std::vector<std::string>{"--rate", "48000", "--events", theme(f)}; }, "audio output"},
        {"rate 44100 for an .opus", [&](auto& f) { return std::vector<std::string>{"--rate", "44100", theme(f), f / "out.opus"}; }, ".opus"},
        {"rate for a chart", [&](auto& f) { return std::vector<std::string>{"--rate", "48000", "--chart", theme(f), f / "out.pdf"}; }, "--rate"},
        {"no step period for .mid", [&](auto& f) { return std::vector<std::string>{noStep(f), f / "out.mid"}; }, "step period"},
        {"no step period for .wav", [&](auto& f) { return std::vector<std::string>{noStep(f), f / "out.wav"}; }, "step period"},
        {"meter outside 0-9 for .wav", [&](auto& f) { return std::vector<std::string>{"--arpeggio", badMeter(f), f / "out.wav"}; }, "step period"},
        // 2000 passes of 16 s: beyond the 32-bit sizes of a WAV file's header.
        {"too long for a WAV file", [&](auto& f) { return std::vector<std::string>{"--loops", "2000", theme(f), f / "out.wav"}; }, "WAV"},
        {"output neither .mid nor .wav", [&](auto& f) { return std::vector<std::string>{theme(f), f / "out.txt"}; }, "out.txt"},
        {"both modes", [&](auto& f) { return std::vector<std::string>{"--block", "--arpeggio", "--events", theme(f)}; }, "--arpeggio"},
        {"events with an output file", [&](auto& f) { return std::vector<std::string>{"--events", theme(f), f / "out.mid"}; }, "--events"},
        {"no arguments", [](auto&) { return std::vector<std::string>{}; }, "theme"},
    };
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so nothing an earlier run left behind can hide in the
        // listing taken before the run.
        ScratchFolder folder;
        // Build the arguments before listing the folder: this call creates theme.txt and the like,
        // which would otherwise look like files the program had left.
        const std::vector<std::string> args = c.args(folder);
        const std::vector<std::string> before = folder.Names();
        ExpectBadInput(RunExport(args), c.mentions);
        // Comparing the whole listing catches a temporary file under another name as well as the
        // output itself.
        EXPECT_EQ(folder.Names(), before);
        // A folder such as taken.mid is in the listing before and after, so look inside it too:
        // the failed output must not have ended up there.
        for (const std::string& name : before) {
            if (std::filesystem::is_directory(folder.path / name)) {
                EXPECT_TRUE(std::filesystem::is_empty(folder.path / name)) << name;
            }
        }
    }
}

// Without a SoundFont there is nothing to render with. The SoundFont folders are hidden in a
// mount namespace of the program's own; where one cannot be made, the case is skipped.
TEST(ExportBadInput, NoSoundFontForWav) {
    ScratchFolder folder;
    // This empty folder is mounted over the SoundFont folders, so the program finds them present
    // but with nothing in them.
    const std::string empty = folder / "empty";
    std::filesystem::create_directory(empty);
    // $1 is the empty folder; after the shift, "$@" is the exporter with its own arguments. A
    // SoundFont folder that does not exist is passed over. Exit status 97 marks a failed mount,
    // apart from the exporter's own 2, and exec puts the exporter in the shell's place so that its
    // status and messages are the ones the test sees.
    const std::string script =
        "for d in /usr/share/sounds/sf2 /usr/share/soundfonts; do"
        "  [ -d \"$d\" ] || continue; mount --bind \"$1\" \"$d\" 2>/dev/null || exit 97; done;"
        " shift; exec \"$@\"";
    const std::string wavPath = folder / "out.wav";
    // With -m the mounts belong to this process alone and end with it, leaving the machine's
    // SoundFonts in place for other tests. The "sh" after the script becomes $0, which makes the
    // empty folder $1.
    const auto run = RunProgram("/usr/bin/unshare", {"-m", "sh", "-c", script, "sh", empty, SORVANTA_EXPORT_PATH,
                                                     WriteTheme(folder, "theme.txt", Theme{}), wavPath});
    // Skip only when the namespace or a mount failed: 97 comes from the script, and a message
    // naming unshare from the tool itself. A status of 2 goes on to the checks below whatever the
    // message says.
    if (run.status != 2 && (run.status == 97 || run.err.find("unshare") != std::string::npos)) {
        GTEST_SKIP() << "no mount namespace here: " << run.err;
    }
    ExpectBadInput(run, "SoundFont");
    EXPECT_FALSE(std::filesystem::exists(wavPath));
    // Only what the test itself put there may remain: the empty folder and the theme.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"empty", "theme.txt"}));
}

// Both options work without a theme and answer on standard output with status 0, where a call with
// no arguments at all is bad input.
TEST(ExportBadInput, VersionAndHelp) {
    const auto version = RunExport({"--version"});
    EXPECT_EQ(version.status, 0);
    // The adjacent literals are joined by the compiler, so SORVANTA_VERSION has to be defined as a
    // quoted string.
    EXPECT_EQ(version.out, "sorvanta-export " SORVANTA_VERSION "\n");
    const auto help = RunExport({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--events THEME.txt"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("OUT.wav"), std::string::npos) << help.out;
}

}  // namespace
