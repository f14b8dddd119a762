/*
 * Checks that a save writes a theme's 25 fields as text separated by CR LF, and either replaces
 * the target completely or leaves it as it was. The tests that save work in a scratch folder of
 * their own, then compare the bytes on disk with a known text, and several list the folder to
 * catch a leftover temporary file. Two tests change state that belongs to the whole process, the
 * umask and the file size limit with its signal, and put it back before they check the result of
 * the save.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "document/theme_document.h"
#include "themefile/sample_theme.h"
#include "themefile/scratch_folder.h"
#include "themefile/theme_file.h"

namespace {

ThemeDocument DefaultThemeArpeggioOff() {
    ThemeDocument doc;
    SetDocumentDefaults(doc);
    doc.arpeggio.set("0");
    return doc;
}

// The tokens take 32 bytes (8 in the first row, 16 zeros, 8 in the last) and the 24 line breaks
// take 48, which gives the 80 bytes expected below.
const std::string kDefaultThemeText =
    "0\r\n8\r\n120\r\n1\r\n1\r\n0\r\n"
    "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
    "60\r\n127\r\n127";

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the file type bits, so the result compares directly with an octal mode such
    // as 0640.
    return info.st_mode & 07777;
}

TEST(ThemeFileWrite, DefaultThemeIsTheEightyBytesOfTwentyFiveLines) {
    ScratchFolder folder;
    const std::string path = folder / "default.txt";
    ASSERT_TRUE(WriteThemeFile(DefaultThemeArpeggioOff(), path));
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.size(), 80u);
    EXPECT_EQ(bytes, kDefaultThemeText);
    EXPECT_EQ(ThemeFileText(DefaultThemeArpeggioOff()), kDefaultThemeText);
}

TEST(ThemeFileWrite, TokensFollowPlayingOrderAndKeepFullFields) {
    EXPECT_EQ(ThemeFileText(SampleTheme()), kSampleThemeText);
}

TEST(ThemeFileWrite, EmptyFieldsWriteEmptyLines) {
    std::string lineBreaks;
    // Line breaks stand between the 25 fields and not after the last one, hence 24.
    for (int i = 0; i < 24; ++i) lineBreaks += "\r\n";
    EXPECT_EQ(ThemeFileText(ThemeDocument{}), lineBreaks);
}

TEST(ThemeFileWrite, SavedThemeReadsBackFieldByField) {
    ScratchFolder folder;
    const std::string path = folder / "sample.txt";
    ASSERT_TRUE(WriteThemeFile(SampleTheme(), path));
    ThemeDocument back;
    ASSERT_TRUE(ReadThemeFile(path, back));
    ExpectSameFields(back, SampleTheme());
    // The name is not among the 25 fields that ExpectSameFields compares, so it needs its own
    // check: reading a file sets no name.
    EXPECT_EQ(back.themeName, nullptr);
}

TEST(ThemeFileWrite, ReplacingAFileLeavesOnlyTheNewContent) {
    ScratchFolder folder;
    const std::string path = folder / "theme.txt";
    WriteBytes(path,
               std::string(500, 'x'));  // longer than the new content: nothing of it may remain
    std::string error = "untouched";
    ASSERT_TRUE(WriteThemeFile(DefaultThemeArpeggioOff(), path, &error));
    // A successful save must not write to the caller's error text.
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(ReadBytes(path), kDefaultThemeText);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"theme.txt"});
}

TEST(ThemeFileWrite, NewFileGetsTheUmaskModeAndAnExistingFileKeepsItsMode) {
    ScratchFolder folder;
    // The umask is shared by the whole process, so it is restored before the ASSERT, which may
    // leave the test early. A new file asks for 0666, and 0666 without the bits of 027 is 0640.
    const mode_t previousMask = ::umask(027);
    const bool saved = WriteThemeFile(SampleTheme(), folder / "new.txt");
    ::umask(previousMask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ModeOf(folder / "new.txt"), 0640u);

    const std::string path = folder / "private.txt";
    WriteBytes(path, "old");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(WriteThemeFile(SampleTheme(), path));
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(ThemeFileWrite, SavingThroughASymbolicLinkReplacesTheFileItLeadsTo) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "store");
    const std::string real = folder / "store/real.txt";
    WriteBytes(real, "old");
    std::filesystem::create_symlink(real, folder.path() / "link.txt");

    ASSERT_TRUE(WriteThemeFile(SampleTheme(), folder / "link.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.txt"));
    EXPECT_EQ(ReadBytes(real), kSampleThemeText);
    // Neither the link's folder nor the link itself may change: the link is still a link, and no
    // temporary file is left beside it.
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"link.txt", "store"}));
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path() / "store")->path().filename(),
              "real.txt");
}

TEST(ThemeFileWrite, UnsavablePathsFailWithAReadableErrorAndLeaveNoFile) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "taken");
    // A file inside the folder shows whether a refused save removed or emptied the folder it was
    // aimed at.
    WriteBytes(folder / "taken/keep.txt", "inside");
    struct Case {
        std::string path;
        std::string errorPart;
    };
    const Case cases[] = {
        {folder / "missing/theme.txt", "No such file or directory"},
        {folder / "taken", "Is a directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(WriteThemeFile(SampleTheme(), c.path, &error));
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        EXPECT_FALSE(
            WriteThemeFile(SampleTheme(), c.path));  // no error text wanted: still fails cleanly
    }
    // The missing parent folder must not have been created either.
    EXPECT_EQ(folder.Names(), std::set<std::string>{"taken"});
    EXPECT_EQ(ReadBytes(folder / "taken/keep.txt"), "inside");
}

// What the save refuses, with the reason it gives: a file nobody may write (a save in place would
// fail on it) and, in a sticky world-writable folder, a link planted by another user (the kernel
// would not follow it). Both stay as they were.
TEST(ThemeFileWrite, ReadOnlyFilesAndPlantedLinksAreRefused) {
    ScratchFolder folder;
    const std::string locked = folder / "locked.txt";
    WriteBytes(locked, "old");
    ::chmod(locked.c_str(), 0444);
    std::string error;
    // This part also runs as root, whom mode bits alone would not stop, so the refusal has to hold
    // there too.
    EXPECT_FALSE(WriteThemeFile(SampleTheme(), locked, &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(locked), "old");

    if (::geteuid() != 0) GTEST_SKIP() << "planting a link of another user needs root";
    const std::string victim = folder / "victim.txt";
    WriteBytes(victim, "victim");
    const std::filesystem::path shared = folder.path() / "shared";
    std::filesystem::create_directory(shared);
    // A newly created directory has no sticky bit and its mode is cut by the umask, so the mode is
    // set explicitly.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    std::filesystem::create_symlink(victim, shared / "song.txt");
    // lchown changes the owner of the link itself, where chown would follow it to victim.txt. The
    // new owner is neither the caller nor the owner of the folder, both of whom are root here.
    ASSERT_EQ(::lchown((shared / "song.txt").c_str(), 4242, 4242), 0);
    EXPECT_FALSE(WriteThemeFile(SampleTheme(), (shared / "song.txt").string(), &error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(victim), "victim");
    EXPECT_TRUE(std::filesystem::is_symlink(shared / "song.txt"));
}

// A write that fails half way (here: the file size limit, which binds root too) must not touch
// the file being replaced, and must take its partly written temporary file away.
TEST(ThemeFileWrite, FailedWriteLeavesThePreviousFileByteForByte) {
    ScratchFolder folder;
    const std::string path = folder / "theme.txt";
    const std::string previous = kDefaultThemeText;
    WriteBytes(path, previous);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = 10;  // the sample theme is far longer
    struct sigaction ignore {
    }, before{};
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns the error "File too large" instead.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The result is only stored here, because the limit and the signal handler must be restored
    // before anything else in the process writes a file.
    const bool written = WriteThemeFile(SampleTheme(), path, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &before, nullptr);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(path), previous);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"theme.txt"});
}

}  // namespace
