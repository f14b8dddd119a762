// Saving a theme where it cannot be saved, and a save cut off by SIGKILL: the error is reported,
// and the file that was there before is still there, byte for byte. The read-only folder and the
// full disk are made in a mount namespace of a child process (a read-only bind mount, a tiny
// tmpfs), so the machine's own mounts are never touched; without root the cases are skipped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "document/theme_document.h"
#include "export/export_program.h"
#include "reliability/child_process.h"
#include "themefile/theme_file.h"

namespace {

using export_test::ReadBytes;
using export_test::ScratchFolder;
using reliability::ChildRun;
using reliability::EnterOwnMountNamespace;
using reliability::kCannotSetUp;
using reliability::RunInChild;

// Two versions of one theme that differ in length and in almost every byte.
ThemeDocument OldVersion() {
    ThemeDocument doc;
    SetDocumentDefaults(doc);
    doc.arpeggio.set("0");
    return doc;  // the 80-byte default theme
}

ThemeDocument NewVersion() {
    ThemeDocument doc;
    SetDocumentDefaults(doc);
    doc.key.set("13");
    doc.meter.set("2");
    doc.bpm.set("500");
    doc.arpeggio.set("1");
    for (int p = 0; p < kSlotCount; ++p) SlotText(doc, p).set(p % 2 ? "DR77/3" : "SR57/1");
    doc.trebleVelocity.set("123456789");
    return doc;
}

const std::string kOldText = ThemeFileText(OldVersion());
const std::string kNewText = ThemeFileText(NewVersion());

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The child's report of a save it attempted: the error text on the first line, then whether the
// old file was still intact and which names the folder held afterwards.
int ReportSave(const std::string& folder, const std::string& target) {
    std::string error;
    const bool saved = WriteThemeFile(NewVersion(), target, &error);
    std::printf("error: %s\n", error.c_str());
    std::printf("intact: %d\n", ReadBytes(target) == kOldText ? 1 : 0);
    std::printf("names:");
    for (const std::string& name : Names(folder)) std::printf(" %s", name.c_str());
    std::printf("\n");
    return saved ? 1 : 0;
}

TEST(SaveFaults, ReadOnlyFolderAndFullDiskReportTheErrorAndKeepThePreviousFile) {
    struct Case {
        const char* what;
        // In the child, in its own mount namespace: makes `folder` unwritable in this way, with
        // the old theme in it. False when it could not.
        bool (*makeUnwritable)(const std::string& folder, const std::string& target);
        const char* error;  // what the error text names
        const char* names;  // the folder afterwards
    };
    const Case cases[] = {
        {"read-only folder",
         [](const std::string& folder, const std::string&) {
             // A read-only bind mount of the folder onto itself; the parent still sees the folder.
             return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                    ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                            nullptr) == 0;
         },
         "Read-only file system", "names: theme.txt"},
        {"full disk",
         [](const std::string& folder, const std::string& target) {
             if (::mount("sorvanta-full", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
                 return false;
             WriteBytes(target, kOldText);
             // Fill every block that is left.
             std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
             if (filler == nullptr) return false;
             const std::string block(4096, 'x');
             while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
                    std::fflush(filler) == 0) {
             }
             std::fclose(filler);
             return ReadBytes(target) == kOldText;
         },
         "No space left on device", "names: filler theme.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string folder = scratch.path.string();
        const std::string target = scratch / "theme.txt";
        WriteBytes(target, kOldText);

        const ChildRun run = RunInChild([&] {
            if (!EnterOwnMountNamespace() || !c.makeUnwritable(folder, target)) return kCannotSetUp;
            return ReportSave(folder, target);
        });
        if (run.status == kCannotSetUp)
            GTEST_SKIP() << reliability::kNoMountNamespace << ": " << run.output;
        EXPECT_EQ(run.status, 0) << "the save claims success: " << run.output;
        EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("cannot "), std::string::npos)
            << "the error says what failed: " << run.output;
        EXPECT_NE(run.output.find("intact: 1"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string(c.names) + "\n"), std::string::npos)
            << "no temporary file is left: " << run.output;
        // Seen from outside the child's namespace too, for the folder that outlives it.
        EXPECT_EQ(ReadBytes(target), kOldText);
    }
}

// A save killed at any moment leaves the old version or the new one, never a part or a mixture,
// and no temporary outlives the next save. Each child saves the two versions in turn without
// pause; the parent kills it after a random delay of up to a few saves' time, 300 times in a row,
// and reads the target after each kill. A kill can leave a named temporary only between its
// link and its rename; the next child's first save takes it away.
TEST(SaveFaults, SaveKilledAtRandomMomentsLeavesOneCompleteVersionAndNoTemporary) {
    ScratchFolder scratch;
    const std::string target = scratch / "theme.txt";
    ASSERT_TRUE(WriteThemeFile(OldVersion(), target));

    // How long one save takes here, so that the kills spread over whole saves.
    const auto start = std::chrono::steady_clock::now();
    constexpr int kTimedSaves = 10;
    for (int i = 0; i < kTimedSaves; ++i)
        ASSERT_TRUE(WriteThemeFile(i % 2 ? OldVersion() : NewVersion(), target));
    const auto saveTime = (std::chrono::steady_clock::now() - start) / kTimedSaves;
    const long maxDelayUs = std::max<long>(
        200, 3 * std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count());

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delayUs(0, maxDelayUs);
    int oldSeen = 0, newSeen = 0, namedTemporaries = 0;
    for (int kill = 0; kill < 300; ++kill) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Every other child starts with the version that is already there.
            for (unsigned n = kill % 2;; ++n)
                WriteThemeFile(n % 2 ? OldVersion() : NewVersion(), target);
        }
        const long delay = delayUs(random);
        const timespec pause{0, delay * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        const std::string bytes = ReadBytes(target);
        ASSERT_TRUE(bytes == kOldText || bytes == kNewText)
            << "kill " << kill << " after " << delay << " us (seed " << seed << ") left "
            << bytes.size() << " bytes: " << testing::PrintToString(bytes);
        (bytes == kOldText ? oldSeen : newSeen)++;
        const std::string ours = ".sorvanta-" + std::to_string(pid) + "-";
        for (const std::string& name : Names(scratch.path)) {
            if (name == "theme.txt") continue;
            if (name.starts_with(ours)) ++namedTemporaries;
            EXPECT_TRUE(name.starts_with(".sorvanta-") && name.ends_with(".tmp")) << name;
        }
    }
    ASSERT_TRUE(WriteThemeFile(OldVersion(), target));
    const std::vector<std::string> after = Names(scratch.path);
    EXPECT_EQ(after, std::vector<std::string>{"theme.txt"});
    std::printf(
        "one save takes %lld us; 300 kills within %ld us: old version %d, new version %d, "
        "kills between link and rename %d, temporaries left after the next save %zu\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count()),
        maxDelayUs, oldSeen, newSeen, namedTemporaries, after.size() - 1);
    // Otherwise the kills never landed among the saves, and the test showed nothing.
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

}  // namespace
