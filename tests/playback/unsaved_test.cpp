// The document kept on close: where it goes, that it is written only when it changed, that an
// unwritable state folder fails at once with a reason, and that it reads back with its name.
#include "playback/unsaved.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "playback/manual_timer.h"
#include "reliability/child_process.h"
#include "themefile/scratch_folder.h"
#include "themefile/theme_file.h"

namespace {

// The two variables are passed in as arguments, so the process environment is not touched. An
// absolute state home wins. An unset, empty or relative one gives way to .local/state under the
// home folder, and if that is not absolute either, the call fails. A trailing slash is not
// doubled: "/state/" gives "/state/sorvanta", and "/" gives "/sorvanta".
TEST(Unsaved, TheStateFolderComesFromTheEnvironment) {
    const struct {
        const char* stateHome;
        const char* home;
        const char* folder;  // nullptr: no folder
    } cases[] = {
        {"/state", "/home/u", "/state/sorvanta"},
        {"/state/", "/home/u", "/state/sorvanta"},
        {nullptr, "/home/u", "/home/u/.local/state/sorvanta"},
        {"", "/home/u", "/home/u/.local/state/sorvanta"},
        {"state", "/home/u", "/home/u/.local/state/sorvanta"},  // relative: ignored
        {"/", "/home/u", "/sorvanta"},
        {nullptr, nullptr, nullptr},
        {"", "relative", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh object for each row, so paths left by an earlier row cannot make a later one
        // pass.
        UnsavedFiles files;
        std::string reason;
        const bool found = UnsavedFilesFrom(c.stateHome, c.home, files, &reason);
        // Building a std::string from a null pointer is undefined, so unset values are replaced
        // before they are joined.
        SCOPED_TRACE(std::string(c.stateHome ? c.stateHome : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        // This has to be an ASSERT: a row that wrongly succeeds with a null folder must stop here,
        // before std::string(c.folder) below.
        ASSERT_EQ(found, c.folder != nullptr) << reason;
        if (!found) {
            EXPECT_NE(reason.find("XDG_STATE_HOME"), std::string::npos) << reason;
            continue;
        }
        EXPECT_EQ(files.folder, c.folder);
        EXPECT_EQ(files.themePath, std::string(c.folder) + "/unsaved.txt");
        EXPECT_EQ(files.namePath, std::string(c.folder) + "/unsaved-name.txt");
    }
}

DocumentSnapshot Defaults() {
    DocumentSnapshot s;
    SetDocumentDefaults(s.doc);
    return s;
}

// The scratch path serves as the state home, so the files belong in
// <scratch>/<stateHome>/sorvanta; "/nowhere" would show up only if that path were refused. EXPECT
// is used because ASSERT cannot return from a function that has a result.
UnsavedFiles FilesIn(const ScratchFolder& scratch, const std::string& stateHome) {
    UnsavedFiles files;
    EXPECT_TRUE(UnsavedFilesFrom((scratch / stateHome).c_str(), "/nowhere", files, nullptr));
    return files;
}

TEST(Unsaved, WrittenOnlyWhenTheDocumentDiffersFromTheBaseline) {
    ScratchFolder scratch;
    const UnsavedFiles files = FilesIn(scratch, "state/deeper");  // neither exists yet
    const DocumentSnapshot baseline = Defaults();

    // What the window changes without the user: the check box copied into an empty switch.
    DocumentSnapshot same = baseline;
    // An empty switch and "0" count as the same setting, so this difference in spelling must not
    // cause a write.
    same.doc.arpeggio.set("0");
    std::string reason;
    EXPECT_EQ(KeepUnsaved(files, same, baseline, &reason), KeepResult::Unchanged);
    EXPECT_FALSE(std::filesystem::exists(scratch / "state")) << "nothing is made for no change";
    EXPECT_FALSE(HasUnsaved(files));

    const struct {
        const char* what;
        void (*change)(DocumentSnapshot&);
    } changes[] = {
        {"a chord", [](DocumentSnapshot& s) { SlotText(s.doc, 15).set("O5/1"); }},
        {"the arpeggio switched on", [](DocumentSnapshot& s) { s.doc.arpeggio.set("1"); }},
        {"a velocity", [](DocumentSnapshot& s) { s.doc.bassVelocity.set("12"); }},
        {"a name only",
         [](DocumentSnapshot& s) {
             s.name.set("x");
             // themeName points at the characters held in name, so the name is set first, and on
             // the very snapshot that is then kept.
             s.doc.themeName = s.name.c_str();
         }},
    };
    for (const auto& c : changes) {
        // Each row starts again from the baseline, so its one change alone must be enough to cause
        // the write.
        DocumentSnapshot changed = baseline;
        c.change(changed);
        EXPECT_EQ(KeepUnsaved(files, changed, baseline, &reason), KeepResult::Written)
            << c.what << ": " << reason;
        // The rows share one file, so text left from the previous row would show here.
        EXPECT_EQ(ReadBytes(files.themePath), ThemeFileText(changed.doc)) << c.what;
    }
    struct stat info {};
    ASSERT_EQ(::stat(files.folder.c_str(), &info), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the mode must
    // be exactly owner-only.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(HasUnsaved(files));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(files.folder))
        names.insert(entry.path().filename().string());
    // The whole set is compared, so a temporary file left by any of the four writes would fail the
    // test.
    EXPECT_EQ(names, (std::set<std::string>{"unsaved.txt", "unsaved-name.txt"}));
}

TEST(Unsaved, ReadsBackAsAThemeWithTheNameItHad) {
    ScratchFolder scratch;
    const UnsavedFiles files = FilesIn(scratch, "state");
    ManualTimer timer;
    Engine engine(timer);
    SetDocumentDefaults(engine.doc);
    EXPECT_FALSE(OpenUnsaved(engine, files)) << "nothing kept yet";
    EXPECT_EQ(engine.doc.themeName, nullptr);

    // The order matters: the unnamed document follows a named one in the same folder and engine,
    // so a name left over from the first round would be noticed.
    const char* names[] = {"ヘ長調の練習", nullptr /* no theme opened */, "a"};
    for (const char* name : names) {
        DocumentSnapshot kept = Defaults();
        kept.doc.key.set("17");
        kept.doc.bpm.set("abc");  // kept as spelt
        kept.doc.arpeggio.set("1");
        SlotText(kept.doc, 7).set("DR77/3");
        if (name != nullptr) {
            kept.name.set(name);
            kept.doc.themeName = kept.name.c_str();
        }
        std::string reason;
        ASSERT_EQ(KeepUnsaved(files, kept, Defaults(), &reason), KeepResult::Written) << reason;

        ASSERT_TRUE(OpenUnsaved(engine, files));
        EXPECT_EQ(ThemeFileText(engine.doc), ThemeFileText(kept.doc));
        if (name != nullptr) {
            // For C strings this compares addresses, not text: the document must point at the
            // engine's own copy of the name. The next line compares the text.
            ASSERT_EQ(engine.doc.themeName, engine.themeName.c_str());
            EXPECT_EQ(engine.themeName, name);
        } else {
            EXPECT_EQ(engine.doc.themeName, nullptr);
        }
        DocumentSnapshot now;
        now.doc = engine.doc;
        now.name = engine.themeName;
        EXPECT_TRUE(SameDocument(now, kept)) << "the baseline after the open is what was kept";
    }
}

// A state folder on a read-only file system (in a mount namespace of a child, where there is
// root) and one that cannot be a folder (everywhere): the write returns at once, with a reason
// that names what failed, and leaves nothing behind.
TEST(Unsaved, AnUnwritableStateFolderFailsWithAReason) {
    ScratchFolder scratch;
    // A regular file where a parent folder is needed stops even root, whom permission bits would
    // not.
    WriteBytes(scratch / "file", "not a folder");
    DocumentSnapshot changed = Defaults();
    changed.doc.key.set("5");
    {
        UnsavedFiles files = FilesIn(scratch, "file");
        std::string reason;
        EXPECT_EQ(KeepUnsaved(files, changed, Defaults(), &reason), KeepResult::Failed);
        // The search ends at the scratch file's path, so the message may go on with the rest of
        // the folder's path.
        EXPECT_NE(reason.find("cannot make the folder " + scratch / "file"), std::string::npos)
            << reason;
        EXPECT_NE(reason.find("Not a directory"), std::string::npos) << reason;
    }

    std::filesystem::create_directory(scratch / "readonly");
    const UnsavedFiles files = FilesIn(scratch, "readonly");
    const reliability::ChildRun run = reliability::RunInChild([&] {
        const std::string folder = scratch / "readonly";
        // The order matters: the namespace comes first so that the mounts stay out of the parent's
        // view, then the folder is bound onto itself, and only the remount makes that bind
        // read-only, since a plain bind does not reliably apply the flag.
        const bool readOnly =
            reliability::EnterOwnMountNamespace() &&
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) ==
                0;
        if (!readOnly) return reliability::kCannotSetUp;
        std::string reason;
        const KeepResult result = KeepUnsaved(files, changed, Defaults(), &reason);
        // The child's memory is not shared with the parent, so the reason travels back as printed
        // output and the verdict as the exit status.
        std::printf("%s\n", reason.c_str());
        return result == KeepResult::Failed ? 0 : 1;
    });
    if (run.status == reliability::kCannotSetUp) GTEST_SKIP() << reliability::kNoMountNamespace;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Read-only file system"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(files.folder), std::string::npos) << run.output;
    // The parent still sees the folder beneath the child's mount, so anything the child had
    // managed to write would appear here.
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "readonly"));
}

}  // namespace
