// The frame buttons a window manager may offer, read as the window manager reads them: the real
// window program under Xvfb and a real window manager, its main window and the chord dialog, their
// properties through xprop. The main window may be minimised and closed, never maximised or
// resized; a dialog may only be closed. Openbox keeps a minimise button on every dialog whatever
// the hints say (it lets no Motif hint remove a button), so only the hints and the actions it
// derives from the size are checked there; xfwm4 follows the Motif functions, so its allowed
// actions show the dialog's missing minimise too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_program.h"
#include "reliability/window_program.h"

namespace {

#ifdef SORVANTA_WINDOW_PATH

// The Motif bits of _MOTIF_WM_HINTS (flags, functions, decorations, ...).
constexpr unsigned long kMotifFunctionMinimize = 0x8;
constexpr unsigned long kMotifFunctionMaximize = 0x10;
constexpr unsigned long kMotifDecorationMinimize = 0x20;
constexpr unsigned long kMotifDecorationMaximize = 0x40;

// A chord cell of the main window's client area, which opens the chord dialog "コード選択".
constexpr int kChordCellX = 64, kChordCellY = 33;
constexpr const char* kChordDialogCaption = "^\u30b3\u30fc\u30c9\u9078\u629e$";

// A window manager, started on the test's display in a process group of its own (xfwm4 comes
// with the session bus it keeps its settings on), ended with that group.
class WindowManager {
  public:
    // Empty when it runs, otherwise why not. With `startedFile`, it is up only once that file
    // exists too: the command makes it when its start-up is over (openbox's --startup), while it
    // names itself on the root window early in that start-up.
    std::string Start(const std::vector<std::string>& command, const std::string& startedFile) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::setpgid(0, 0);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            std::vector<char*> args;
            for (const std::string& word : command) args.push_back(const_cast<char*>(word.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        if (pid_ < 0) return "fork failed";
        // Up once it names itself on the root window, and has said it started where it can.
        const bool up = reliability::WaitUntil(20, [&] {
            return export_test::RunProgram("/usr/bin/xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"})
                       .out.find("window id") != std::string::npos &&
                   (startedFile.empty() || std::filesystem::exists(startedFile));
        });
        return up ? "" : command[0] + " did not come up";
    }
    ~WindowManager() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
};

// One property of a window as xprop prints it, without the name.
std::string Property(const std::string& window, const std::string& name) {
    const auto run = export_test::RunProgram("/usr/bin/xprop", {"-id", window, "-notype", name});
    const std::size_t equals = run.out.find('=');
    return equals == std::string::npos ? run.out : run.out.substr(equals + 1);
}

// The numbers of _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
std::vector<unsigned long> MotifHints(const std::string& window) {
    std::istringstream words(Property(window, "_MOTIF_WM_HINTS"));
    std::vector<unsigned long> numbers;
    std::string word;
    while (std::getline(words, word, ','))
        numbers.push_back(std::strtoul(word.c_str(), nullptr, 0));
    return numbers;
}

bool Has(const std::string& text, const std::string& word) {
    return text.find(word) != std::string::npos;
}

// The window id xprop prints for `window` (hex), to compare with WM_TRANSIENT_FOR.
std::string HexId(const std::string& window) {
    std::ostringstream hex;
    hex << "0x" << std::hex << std::stoul(window);
    return hex.str();
}

struct WindowManagerCase {
    const char* name;
    std::vector<std::string> command;
    bool dialogMinimiseFollowsHints;  // whether its allowed actions drop a dialog's minimise
    const char* startupOption;        // the option that runs a command once it has started
};

void PrintTo(const WindowManagerCase& wm, std::ostream* out) {
    *out << wm.name;
}

class WindowManagerHints : public testing::TestWithParam<WindowManagerCase> {};

TEST_P(WindowManagerHints, OfferOnlyTheButtonsEachWindowHas) {
    const WindowManagerCase& wm = GetParam();
    const std::vector<std::string> tools = {"Xvfb", "xdotool", "xprop", wm.command[0], wm.name};
    for (const std::string& tool : tools) {
        if (std::system(("command -v " + tool + " >/dev/null").c_str()) != 0) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    reliability::VirtualDisplay display;
    ASSERT_EQ(display.Start(), "");
    export_test::ScratchFolder folder;
    std::vector<std::string> command = wm.command;
    std::string started;
    if (wm.startupOption != nullptr) {
        started = folder / "window-manager-started";
        command.insert(command.end(), {wm.startupOption, "touch '" + started + "'"});
    }
    WindowManager manager;
    ASSERT_EQ(manager.Start(command, started), "");
    reliability::WindowProgram program;
    ASSERT_EQ(program.Start({folder.path, "sorvanta-none-" + std::to_string(::getpid())}), "");
    const std::string mainWindow =
        reliability::Xdotool({"search", "--onlyvisible", "--name", "^Sorvanta$"}).out;
    const std::string main = mainWindow.substr(0, mainWindow.find('\n'));

    // The window manager sets its allowed actions once it manages the window.
    std::string actions;
    ASSERT_TRUE(reliability::WaitUntil(20, [&] {
        actions = Property(main, "_NET_WM_ALLOWED_ACTIONS");
        return Has(actions, "_NET_WM_ACTION_CLOSE");
    })) << actions;
    {
        SCOPED_TRACE("main window");
        EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_MINIMIZE")) << actions;
        EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE")) << actions;
        EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_RESIZE")) << actions;
        const std::vector<unsigned long> motif = MotifHints(main);
        ASSERT_GE(motif.size(), 3u) << Property(main, "_MOTIF_WM_HINTS");
        EXPECT_NE(motif[1] & kMotifFunctionMinimize, 0u);
        EXPECT_EQ(motif[1] & kMotifFunctionMaximize, 0u);
        EXPECT_NE(motif[2] & kMotifDecorationMinimize, 0u);
        EXPECT_EQ(motif[2] & kMotifDecorationMaximize, 0u);
    }

    ASSERT_TRUE(program.Click(kChordCellX, kChordCellY));
    std::string dialog;
    ASSERT_TRUE(reliability::WaitUntil(
        20,
        [&] {
            const auto found =
                reliability::Xdotool({"search", "--onlyvisible", "--name", kChordDialogCaption});
            dialog = found.out.substr(0, found.out.find('\n'));
            return !dialog.empty() &&
                   Has(Property(dialog, "_NET_WM_ALLOWED_ACTIONS"), "_NET_WM_ACTION_CLOSE");
        }))
        << "no chord dialog: " << program.Log();
    {
        SCOPED_TRACE("chord dialog");
        const std::string dialogActions = Property(dialog, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_FALSE(Has(dialogActions, "_NET_WM_ACTION_MAXIMIZE")) << dialogActions;
        EXPECT_FALSE(Has(dialogActions, "_NET_WM_ACTION_RESIZE")) << dialogActions;
        if (wm.dialogMinimiseFollowsHints) {
            EXPECT_FALSE(Has(dialogActions, "_NET_WM_ACTION_MINIMIZE")) << dialogActions;
        }
        const std::vector<unsigned long> motif = MotifHints(dialog);
        ASSERT_GE(motif.size(), 3u) << Property(dialog, "_MOTIF_WM_HINTS");
        EXPECT_EQ(motif[1] & (kMotifFunctionMinimize | kMotifFunctionMaximize), 0u);
        EXPECT_EQ(motif[2] & (kMotifDecorationMinimize | kMotifDecorationMaximize), 0u);
        const std::string type = Property(dialog, "_NET_WM_WINDOW_TYPE");
        EXPECT_TRUE(Has(type, "_NET_WM_WINDOW_TYPE_DIALOG")) << type;
        EXPECT_TRUE(Has(Property(dialog, "WM_TRANSIENT_FOR"), HexId(main)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    , WindowManagerHints,
    testing::Values(WindowManagerCase{"openbox", {"openbox"}, false, "--startup"},
                    WindowManagerCase{"xfwm4",
                                      {"dbus-run-session", "--", "xfwm4", "--compositor=off"},
                                      true, nullptr}),
    [](const testing::TestParamInfo<WindowManagerCase>& info) { return info.param.name; });

#endif

}  // namespace
