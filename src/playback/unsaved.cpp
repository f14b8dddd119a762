// The kept document: where it goes, when it is written, and reading it back as a theme.
#include "playback/unsaved.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "document/document_fields.h"
#include "files/atomic_file.h"
#include "playback/edits.h"
#include "themefile/theme_file.h"

namespace {

constexpr mode_t kPrivateFolder = 0700;

// An unset variable (null) and an empty one both fail here, as an empty text has its terminating
// zero first.
bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string Reason(const std::string& what, int errorNumber) {
    return what + ": " + std::generic_category().message(errorNumber);
}

// Makes `folder` and any missing parent; the folder itself ends with mode 700 when made here.
bool MakeFolders(const std::string& folder, std::string* reason) {
    // Tries each prefix that ends before a slash or at the end of the path: "/a/b" gives "/a",
    // then "/a/b". Starting at 1 keeps the leading slash from yielding an empty prefix.
    for (std::size_t end = 1; end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != '/') continue;
        const std::string prefix = folder.substr(0, end);
        if (::mkdir(prefix.c_str(), kPrivateFolder) == 0) {
            // The umask can take bits away from mkdir's mode, so the last folder gets its mode set
            // outright. A folder that was already there keeps the mode it has.
            if (end == folder.size() && ::chmod(prefix.c_str(), kPrivateFolder) != 0) {
                if (reason) *reason = Reason("cannot set the mode of " + prefix, errno);
                return false;
            }
            continue;
        }
        // Saved at once, because the stat below may overwrite errno.
        int failure = errno;
        struct stat info {};
        // An existing folder is the normal case, not a failure; stat follows links, so a link to a
        // folder passes too.
        if (failure == EEXIST && ::stat(prefix.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) continue;
            failure = ENOTDIR;  // something else holds the folder's name
        }
        if (reason) *reason = Reason("cannot make the folder " + prefix, failure);
        return false;
    }
    return true;
}

// The view points into `snapshot`, which must outlive it. The themeName pointer is only tested for
// null; the text comes from the snapshot's own copy of the name.
std::string_view ShownName(const DocumentSnapshot& snapshot) {
    return snapshot.doc.themeName != nullptr ? snapshot.name.view() : std::string_view();
}

// The document with its arpeggio switch as the check box shows it.
ThemeDocument AsShown(const ThemeDocument& doc) {
    ThemeDocument shown = doc;
    shown.arpeggio.set(TextToInt(doc.arpeggio) != 0 ? "1" : "0");
    return shown;
}

// Reads at most a theme name's bytes; false when the file cannot be opened.
bool ReadName(const std::string& path, ThemeName& name) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char bytes[ThemeName::capacity] = {};
    std::size_t got = 0;
    // A read may bring fewer bytes than asked for, so it repeats until the name is full, the file
    // ends or a read fails. Bytes beyond maxLength are left unread, and a failed read keeps what
    // came before it.
    while (got < ThemeName::maxLength) {
        const ssize_t n = ::read(fd, bytes + got, ThemeName::maxLength - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    name.set(std::string_view(bytes, got));
    return true;
}

}  // namespace

// An empty or relative `stateHome` is passed over in favour of `home`. `out` is written only on
// success.
bool UnsavedFilesFrom(const char* stateHome, const char* home, UnsavedFiles& out,
                      std::string* reason) {
    std::string base;
    if (IsAbsolute(stateHome)) {
        base = stateHome;
    } else if (IsAbsolute(home)) {
        base = std::string(home) + "/.local/state";
    } else {
        if (reason)
            *reason = "no state folder: neither XDG_STATE_HOME nor HOME is an absolute path";
        return false;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A base of "/" is emptied first, or the path would start with two slashes; "/x//" has become
    // "/x" by now.
    out.folder = (base == "/" ? std::string() : base) + "/sorvanta";
    out.themePath = out.folder + "/unsaved.txt";
    out.namePath = out.folder + "/unsaved-name.txt";
    return true;
}

bool UnsavedFilesHere(UnsavedFiles& out, std::string* reason) {
    return UnsavedFilesFrom(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"), out, reason);
}

bool SameDocument(const DocumentSnapshot& a, const DocumentSnapshot& b) {
    if (ShownName(a) != ShownName(b)) return false;
    // Only these copies have the switch evened out; KeepUnsaved writes the document with the text
    // it really holds.
    const ThemeDocument left = AsShown(a.doc);
    const ThemeDocument right = AsShown(b.doc);
    for (int k = 0; k < kDocumentFieldCount; ++k) {
        if (FieldTextAt(left, k) != FieldTextAt(right, k)) return false;
    }
    return true;
}

KeepResult KeepUnsaved(const UnsavedFiles& files, const DocumentSnapshot& current,
                       const DocumentSnapshot& baseline, std::string* reason) {
    // No file is touched here, so a document kept earlier stays where it is.
    if (SameDocument(current, baseline)) return KeepResult::Unchanged;
    if (!MakeFolders(files.folder, reason)) return KeepResult::Failed;
    // The name first: a document is never read back beside the name of an older one that the
    // new write could not replace.
    std::string failure;
    // An empty name is written as well, so that it replaces the name of an older document.
    if (!WriteFileAtomically(files.namePath, std::string(ShownName(current)), failure)) {
        if (reason) *reason = failure;
        return KeepResult::Failed;
    }
    if (!WriteThemeFile(current.doc, files.themePath, reason)) return KeepResult::Failed;
    return KeepResult::Written;
}

// The theme file alone decides; a missing name file only means a document without a name.
bool HasUnsaved(const UnsavedFiles& files) {
    struct stat info {};
    return ::stat(files.themePath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadUnsaved(const UnsavedFiles& files, ThemeDocument& doc, ThemeName& name, bool& hasName) {
    // Read into a local first, so that a failed read leaves the caller's `doc`, `name` and
    // `hasName` as they were.
    ThemeDocument fresh;
    if (!ReadThemeFile(files.themePath, fresh)) return false;
    doc = fresh;
    ThemeName kept;
    hasName = ReadName(files.namePath, kept) && !kept.view().empty();
    name = hasName ? kept : ThemeName{};
    return true;
}

bool OpenUnsaved(Engine& engine, const UnsavedFiles& files) {
    ThemeDocument fresh;
    ThemeName name;
    bool hasName = false;
    if (!ReadUnsaved(files, fresh, name, hasName)) return false;  // nothing changes
    engine.themeName = name;
    // Points at the engine's buffer, filled just above, and not at the local `name`, which is gone
    // once this returns.
    fresh.themeName = hasName ? engine.themeName.c_str() : nullptr;
    ReplaceDocument(engine, fresh);  // under the playback lock: a tick reads programs, velocities
    return true;
}
