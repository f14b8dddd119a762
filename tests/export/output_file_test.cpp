// Where sorvanta-export writes: never over its own theme, through links, keeping an existing
// output's mode, never over a read-only file, and nothing left behind when a signal or a lack of
// memory ends it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "export/export_output.h"
#include "export/export_program.h"

namespace {

namespace fs = std::filesystem;
using export_test::Lines;
using export_test::ProgramRun;
using export_test::ReadBytes;
using export_test::RunExport;
using export_test::RunProgram;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

void ExpectOneLineExitTwo(const ProgramRun& run, const std::string& mentions) {
    EXPECT_EQ(run.status, 2);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(mentions), std::string::npos) << run.err;
}

// The theme may be named anything, .mid included; a name that leads to the theme by a symbolic
// or a hard link is the theme too.
TEST(ExportOutputFile, TheThemeItselfIsRefusedAsOutput) {
    struct Case {
        const char* what;
        const char* output;
        void (*make)(const ScratchFolder&, const std::string& theme);
    };
    const Case cases[] = {
        {"the same name", "theme.mid", [](const ScratchFolder&, const std::string&) {}},
        {"a symbolic link to it", "link.mid",
         [](const ScratchFolder& f, const std::string& theme) {
             fs::create_symlink(theme, f / "link.mid");
         }},
        {"a hard link to it", "hard.wav",
         [](const ScratchFolder& f, const std::string& theme) {
             fs::create_hard_link(theme, f / "hard.wav");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string theme = WriteTheme(folder, "theme.mid", Theme{});
        const std::string before = ReadBytes(theme);
        c.make(folder, theme);
        const std::vector<std::string> names = folder.Names();
        ExpectOneLineExitTwo(RunExport({theme, folder / c.output}), "theme itself");
        EXPECT_EQ(ReadBytes(theme), before);
        EXPECT_EQ(folder.Names(), names);
    }
}

// As the theme save does: an existing output keeps its mode, a link is written through, and a
// file nobody may write is left alone.
TEST(ExportOutputFile, ExistingOutputsKeepModeLinksAreFollowedReadOnlyIsRefused) {
    ScratchFolder folder;
    const std::string theme = WriteTheme(folder, "theme.txt", Theme{});

    const std::string kept = folder / "kept.mid";
    std::ofstream(kept) << "old";
    ::chmod(kept.c_str(), 0600);
    ASSERT_EQ(RunExport({theme, kept}).status, 0);
    EXPECT_EQ(ModeOf(kept), 0600u);
    EXPECT_TRUE(ReadBytes(kept).starts_with("MThd"));

    fs::create_directory(folder.path / "store");
    const std::string real = folder / "store/real.mid";
    std::ofstream(real) << "old";
    fs::create_symlink(real, folder.path / "link.mid");
    ASSERT_EQ(RunExport({theme, folder / "link.mid"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(folder.path / "link.mid"));
    EXPECT_TRUE(ReadBytes(real).starts_with("MThd"));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(folder.path / "store"), fs::directory_iterator()), 1);

    for (const char* name : {"locked.mid", "locked.wav"}) {
        SCOPED_TRACE(name);
        const std::string locked = folder / name;
        std::ofstream(locked) << "keep";
        ::chmod(locked.c_str(), 0444);
        ExpectOneLineExitTwo(RunExport({theme, locked}), "read-only");
        EXPECT_EQ(ReadBytes(locked), "keep");
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"kept.mid", "link.mid", "locked.mid",
                                                        "locked.wav", "store", "theme.txt"}));
}

// Whether the program `pid` holds a file open in `folder` (its output's temporary).
bool WritesInto(pid_t pid, const std::string& folder) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(fd.path(), error).string().starts_with(folder)) return true;
    }
    return false;
}

// A long WAV export interrupted while it writes: the shell sees 128 + the signal, and neither the
// output nor a temporary is left.
TEST(ExportOutputFile, SignalsEndALongExportWithoutLeavingItsTemporary) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ScratchFolder folder;
        const std::string theme = WriteTheme(folder, "theme.txt", Theme{});
        const std::string output = folder / "long.wav";
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            ::execl(SORVANTA_EXPORT_PATH, SORVANTA_EXPORT_PATH, "--loops", "1000", theme.c_str(),
                    output.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!WritesInto(pid, folder.path.string()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // well into the writing
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"theme.txt"});
    }
}

// Where the file system gives the temporary a name (always, between its link and its rename),
// the handler removes that name, prepared before the writing began.
TEST(ExportOutputFile, SignalHandlerRemovesANamedTemporary) {
    ScratchFolder folder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        InstallExportSignalHandlers();
        AtomicFile file;
        std::string error;
        if (!OpenExportOutput(folder / "out.wav", file, error)) ::_exit(1);
        std::ofstream(file.temporaryPath) << "named as the link step names it";
        (void)!::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(folder.Names().size(), 1u);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_TRUE(folder.Names().empty());
    ::close(ready[0]);
    ::close(ready[1]);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The .mid is written as it is built: the largest --loops of the longest pass fits in a small
// address space. Where memory does run out (the SoundFont of a WAV export), the tool ends with
// its own last line and exit 2, never an abort, and leaves no file.
TEST(ExportOutputFile, LittleMemoryEndsWithOneLineAndExitTwo) {
    if (kSanitized) GTEST_SKIP() << "sanitizers need a vast address space";
    ScratchFolder folder;
    Theme theme;
    theme.meter = "9";  // 12/8: twelve arpeggio steps a measure
    theme.arpeggio = "1";
    theme.slots = {"O17/0",  "O57/1",  "O67/0", "O27/1", "O47/0", "O17/1", "O27/1", "O57/0",
                   "DR77/3", "SR27/1", "P47/0", "R57/0", "D57/1", "S47/2", "O17/0", "O57/0"};
    const std::string path = WriteTheme(folder, "theme.txt", theme);
    const auto limited = [&](int kilobytes, const std::string& loops, const std::string& out) {
        return RunProgram("/bin/sh",
                          {"-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$@\"", "sh",
                           SORVANTA_EXPORT_PATH, "--loops", loops, path, folder / out});
    };
    const ProgramRun atLimit = limited(100 * 1024, "10000", "limit.mid");
    EXPECT_EQ(atLimit.status, 0) << atLimit.err;
    EXPECT_GT(fs::file_size(folder / "limit.mid"), 10u << 20);
    ExpectOneLineExitTwo(limited(100 * 1024, "10001", "beyond.mid"), "at most 10000");

    int outOfMemory = 0;
    for (const int megabytes : {50, 55, 60}) {
        SCOPED_TRACE(megabytes);
        const ProgramRun run = limited(megabytes * 1024, "1", "small.wav");
        ASSERT_TRUE(run.status == 0 || run.status == 2) << run.status << " " << run.err;
        if (run.status == 2) {
            const std::vector<std::string> lines = Lines(run.err);
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE(lines.back().starts_with("sorvanta-export: ")) << run.err;
            outOfMemory += run.err.find("out of memory") != std::string::npos;
            EXPECT_FALSE(fs::exists(folder / "small.wav"));
        }
        fs::remove(folder / "small.wav");
    }
    EXPECT_GT(outOfMemory, 0) << "no limit made an allocation fail";
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"limit.mid", "theme.txt"}));
}

}  // namespace
