// The window program's command line: --help and --version answer without a display and end with
// status 0, a wrong command line says why in one line and ends with status 2, and a theme named
// on the command line opens in the window as the open dialog would open it, a missing one with
// the open dialog's error box.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "export/export_program.h"
#include "reliability/window_program.h"

namespace {

#ifdef SORVANTA_WINDOW_PATH

TEST(CommandLine, AnswersWithoutAWindowOrSaysWhatIsWrong) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* out;  // the start of standard output
        const char* err;  // standard error, whole
    } cases[] = {
        {{"--help"}, 0, "Usage: sorvanta [--sync own|jack|clock|link] [--clock-out] [THEME]\n", ""},
        {{"-h", "theme.txt"}, 0, "Usage: sorvanta [--sync", ""},
        {{"--sync", "clock", "--clock-out", "--help"}, 0, "Usage: sorvanta [--sync", ""},
        {{"--version"}, 0, "sorvanta " SORVANTA_VERSION "\n", ""},
        {{"--frobnicate"}, 2, "", "sorvanta: unknown option '--frobnicate' (see --help)\n"},
        {{"a.txt", "b.txt"}, 2, "", "sorvanta: give at most one theme file\n"},
        {{"--sync", "midi"}, 2, "", "sorvanta: --sync takes own, jack, clock or link, not 'midi'\n"},
        {{"--sync=link", "--sync"}, 2, "", "sorvanta: --sync needs own, jack, clock or link\n"},
        {{"a.txt", "--clock-out"}, 2, "", "sorvanta: give the options before the theme (see --help)\n"},
    };
    // No display: a window would fail to start, so these must not try.
    const std::string display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const export_test::ProgramRun run = export_test::RunProgram(SORVANTA_WINDOW_PATH, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.substr(0, std::string(c.out).size()), c.out) << run.out;
        EXPECT_EQ(run.err, c.err);
    }
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}

// The theme named on the command line is in the window: one change made there (the treble
// program's +) and Ctrl+Q keep the theme with that change and its name in the unsaved file. The
// key comes after the click on the same display, so the window sees them in that order.
TEST(CommandLine, OpensTheThemeItNames) {
    reliability::VirtualDisplay display;
    ASSERT_EQ(display.Start(), "");
    export_test::ScratchFolder folder;
    const std::string theme =
        "16\r\n5\r\n90\r\n33\r\n41\r\n0\r\nO1/0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
        "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n64\r\n100\r\n90";
    std::ofstream(folder / "given.txt", std::ios::binary) << theme;

    reliability::WindowProgram program;
    // Relative to the working folder, as a shell passes it.
    ASSERT_EQ(program.Start({folder.path, "sorvanta-none-" + std::to_string(::getpid()), false,
                             {"given.txt"}}),
              "");
    ASSERT_TRUE(program.Click(510, 214));  // the treble program's +: 41 to 42
    ASSERT_EQ(reliability::Xdotool({"key", "ctrl+q"}).status, 0);
    ASSERT_TRUE(reliability::WaitUntil(20, [&] { return program.Exited(); })) << program.Log();
    EXPECT_EQ(program.status(), 0) << program.Log();
    std::string expected = theme;
    expected.replace(expected.find("\r\n41\r\n"), 6, "\r\n42\r\n");
    const std::filesystem::path state = folder.path / ".local/state/sorvanta";
    EXPECT_EQ(export_test::ReadBytes((state / "unsaved.txt").string()), expected) << program.Log();
    EXPECT_EQ(export_test::ReadBytes((state / "unsaved-name.txt").string()), "given");
}

TEST(CommandLine, AMissingThemeShowsTheOpenError) {
    reliability::VirtualDisplay display;
    ASSERT_EQ(display.Start(), "");
    export_test::ScratchFolder folder;
    reliability::WindowProgram program;
    ASSERT_EQ(program.Start({folder.path, "sorvanta-none-" + std::to_string(::getpid()), false,
                             {"missing.txt"}}),
              "");
    EXPECT_TRUE(reliability::WaitUntil(20, [] {
        return !reliability::Xdotool({"search", "--onlyvisible", "--name", "^File Open Error$"})
                    .out.empty();
    })) << program.Log();
    program.Signal(SIGTERM);
    ASSERT_TRUE(reliability::WaitUntil(20, [&] { return program.Exited(); }));
    EXPECT_EQ(program.status(), 0) << program.Log();
}

#endif

}  // namespace
