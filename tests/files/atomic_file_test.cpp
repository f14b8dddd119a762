// The atomic writer's rules, on real files: what a streamed write shows before and after its
// commit, the links it follows and the one it refuses, modes, read-only targets, and the
// temporaries a killed writer leaves.
#include "files/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "themefile/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(AtomicFile, StreamedBytesAppearOnlyAtCommitAndAbandonLeavesNothing) {
    ScratchFolder folder;
    const std::string path = folder / "out.bin";
    WriteBytes(path, "previous");
    {
        AtomicFile file;
        std::string reason;
        ASSERT_TRUE(OpenAtomicFile(path, file, reason)) << reason;
        ASSERT_TRUE(WriteAtomicFile(file, "0000", 4, reason));
        ASSERT_TRUE(WriteAtomicFile(file, "-body", 5, reason));
        ASSERT_TRUE(PatchAtomicFile(file, 0, "LEN9", 4, reason));
        // Mid-write the target is untouched and the temporary has no name at all.
        EXPECT_EQ(ReadBytes(path), "previous");
        EXPECT_EQ(folder.Names(), std::set<std::string>{"out.bin"});
        ASSERT_TRUE(CommitAtomicFile(file, reason)) << reason;
    }
    EXPECT_EQ(ReadBytes(path), "LEN9-body");
    {
        AtomicFile file;
        std::string reason;
        ASSERT_TRUE(OpenAtomicFile(path, file, reason));
        ASSERT_TRUE(WriteAtomicFile(file, "half", 4, reason));
        AbandonAtomicFile(file);
    }
    {
        AtomicFile dropped;  // going out of scope abandons it too
        std::string reason;
        ASSERT_TRUE(OpenAtomicFile(folder / "never.bin", dropped, reason));
        ASSERT_TRUE(WriteAtomicFile(dropped, "half", 4, reason));
    }
    EXPECT_EQ(ReadBytes(path), "LEN9-body");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"out.bin"});
}

// The kernel's protected_symlinks rule, applied before the rename that would bypass it: in a
// sticky world-writable folder a link is written through only when it belongs to the writer or
// to the folder's owner. Elsewhere any link is written through. The links are planted with
// lchown, which needs root, as the tests have here.
TEST(AtomicFile, PlantedLinkInASharedFolderIsRefusedOthersAreWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting a link of another user needs root";
    constexpr uid_t kOther = 4242, kFolderOwner = 4343;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool writtenThrough;
    };
    const Case cases[] = {
        {"another user's link, sticky shared folder", 01777, kFolderOwner, kOther, false},
        {"the folder owner's link", 01777, kFolderOwner, kFolderOwner, true},
        {"the writer's own link", 01777, kFolderOwner, ::geteuid(), true},
        {"another user's link, folder not sticky", 0777, kFolderOwner, kOther, true},
        {"another user's link, sticky but not world-writable", 01775, kFolderOwner, kOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const std::string victim = scratch / "victim.txt";
        WriteBytes(victim, "the victim's file");
        ::chmod(victim.c_str(), 0640);
        const std::string shared = scratch / "shared";
        fs::create_directory(shared);
        const std::string link = shared + "/song.txt";
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);

        std::string reason;
        const bool written = WriteFileAtomically(link, "saved", reason);
        EXPECT_EQ(written, c.writtenThrough) << reason;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadBytes(victim), c.writtenThrough ? "saved" : "the victim's file");
        EXPECT_EQ(ModeOf(victim), 0640u);
        if (!c.writtenThrough) {
            EXPECT_NE(reason.find("symbolic link"), std::string::npos) << reason;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
    }
}

// A chain of links is followed hop by hop; a link that leads nowhere is itself replaced; a
// planted link further down the chain is refused as the first one would be.
TEST(AtomicFile, LinkChainsAndDanglingLinks) {
    ScratchFolder scratch;
    const std::string real = scratch / "real.txt";
    WriteBytes(real, "old");
    fs::create_symlink("real.txt", scratch.path() / "hop2");
    fs::create_symlink(scratch / "hop2", scratch.path() / "hop1");
    std::string reason;
    ASSERT_TRUE(WriteFileAtomically(scratch / "hop1", "new", reason)) << reason;
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_TRUE(fs::is_symlink(scratch.path() / "hop1") && fs::is_symlink(scratch.path() / "hop2"));

    fs::create_symlink("nowhere.txt", scratch.path() / "dangling");
    ASSERT_TRUE(WriteFileAtomically(scratch / "dangling", "fresh", reason)) << reason;
    EXPECT_FALSE(fs::is_symlink(scratch.path() / "dangling"));
    EXPECT_EQ(ReadBytes(scratch / "dangling"), "fresh");

    if (::geteuid() != 0) return;
    const std::string shared = scratch / "shared";
    fs::create_directory(shared);
    fs::create_symlink(real, shared + "/planted");
    ASSERT_EQ(::lchown((shared + "/planted").c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown(shared.c_str(), 4343, 4343), 0);
    fs::create_symlink(shared + "/planted", scratch.path() / "mine");
    EXPECT_FALSE(WriteFileAtomically(scratch / "mine", "stolen", reason));
    EXPECT_EQ(ReadBytes(real), "new");
}

TEST(AtomicFile, ExistingModeIsKeptAndAReadOnlyTargetIsRefused) {
    ScratchFolder folder;
    struct Case {
        mode_t mode;
        bool written;
    };
    for (const Case c : {Case{0600, true}, Case{0751, true}, Case{0444, false}, Case{0, false}}) {
        SCOPED_TRACE(c.mode);
        const std::string path = folder / "target";
        fs::remove(path);
        WriteBytes(path, "old");
        ::chmod(path.c_str(), c.mode);
        std::string reason;
        EXPECT_EQ(WriteFileAtomically(path, "new", reason), c.written) << reason;
        EXPECT_EQ(ReadBytes(path), c.written ? "new" : "old");
        EXPECT_EQ(ModeOf(path), c.mode);
        if (!c.written) {
            EXPECT_NE(reason.find("read-only"), std::string::npos) << reason;
        }
        EXPECT_EQ(folder.Names(), std::set<std::string>{"target"});
    }
}

// Temporaries named after a process that is gone and owned by this user are taken away by the
// next write in their folder; a live writer's, another user's and look-alike names stay.
TEST(AtomicFile, EveryWriteRemovesOurStaleTemporaries) {
    ScratchFolder folder;
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".sorvanta-" + std::to_string(gone) + "-0123456789ab.tmp";
    const std::string live = ".sorvanta-" + std::to_string(::getppid()) + "-0123456789ab.tmp";
    const std::string notOurs = ".sorvanta-x" + std::to_string(gone) + ".tmp";
    const std::string otherUser = ".sorvanta-" + std::to_string(gone) + "-ba9876543210.tmp";
    for (const std::string& name : {stale, live, notOurs, otherUser})
        WriteBytes(folder / name, "x");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((folder / otherUser).c_str(), 4242, 4242), 0);
    }

    std::string reason;
    ASSERT_TRUE(WriteFileAtomically(folder / "theme.txt", "new", reason)) << reason;
    std::set<std::string> expected = {"theme.txt", live, notOurs};
    if (root) expected.insert(otherUser);
    EXPECT_EQ(folder.Names(), expected);
}

TEST(AtomicFile, UnwritablePathsGiveAReasonNamingThePath) {
    ScratchFolder folder;
    fs::create_directory(folder.path() / "taken");
    struct Case {
        std::string path;
        const char* cause;
    };
    const Case cases[] = {
        {folder / "missing/out.txt", "No such file or directory"},
        {folder / "taken", "Is a directory"},
        {folder / "taken/", "Is a directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_FALSE(WriteFileAtomically(c.path, "x", reason));
        EXPECT_NE(reason.find("'" + c.path + "'"), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.cause), std::string::npos) << reason;
    }
    EXPECT_EQ(folder.Names(), std::set<std::string>{"taken"});
    EXPECT_TRUE(fs::is_empty(folder.path() / "taken"));
}

}  // namespace
