// Saving a theme: the 25 tokens, CR LF after each but the last, written so that a failed or
// interrupted save never damages the file that was there before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "themefile/theme_fields.h"
#include "themefile/theme_file.h"

namespace {

void SetError(std::string* error, const std::string& what, int errorNumber) {
    if (error) *error = what + ": " + std::generic_category().message(errorNumber);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A symbolic link is saved through: the file it leads to is replaced and the link stays. A link
// that leads nowhere is replaced by the saved file.
std::string SaveTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

// Creates a new, uniquely named file in `folder`, as open(2) creates any new file: mode 0666
// less the umask (and the folder's default ACL, if any). Returns the descriptor or -1.
int CreateTemporary(const std::string& folder, std::string& name) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                              (static_cast<unsigned long long>(::getpid()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%012llx", (seed >> 16) & 0xFFFFFFFFFFFFULL);
        name = folder + "/.sorvanta-save-" + suffix + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Makes the rename itself durable. Folders on file systems that cannot sync them say EINVAL.
bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

}  // namespace

// Any thread.
std::string ThemeFileText(const ThemeDocument& doc) {
    std::string text;
    for (int k = 0; k < kThemeTokenCount; ++k) {
        text += TokenText(doc, k);
        if (k + 1 < kThemeTokenCount) text += "\r\n";
    }
    return text;
}

// Window thread.
bool WriteThemeFile(const ThemeDocument& doc, const std::string& path, std::string* error) {
    return WriteFileAtomically(ThemeFileText(doc), path, error);
}

// Window thread.
bool WriteFileAtomically(const std::string& bytes, const std::string& path, std::string* error) {
    if (path.empty()) {
        SetError(error, "no file name", ENOENT);
        return false;
    }
    const std::string target = SaveTarget(path);
    const std::string folder = FolderOf(target);

    std::string temporary;
    const int fd = CreateTemporary(folder, temporary);
    if (fd < 0) {
        SetError(error, "cannot create a file in " + folder, errno);
        return false;
    }
    // An existing file keeps its permissions, as it would if it had been rewritten in place.
    struct stat previous {};
    if (::stat(target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode)) {
        ::fchmod(fd, previous.st_mode & 07777);
    }

    const auto fail = [&](const std::string& what, bool stillOpen) {
        const int saved = errno;
        if (stillOpen) ::close(fd);
        ::unlink(temporary.c_str());
        SetError(error, what, saved);
        return false;
    };
    if (!WriteAll(fd, bytes)) return fail("cannot write " + target, true);
    if (::fsync(fd) != 0) return fail("cannot write " + target, true);
    if (::close(fd) != 0) return fail("cannot write " + target, false);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail("cannot replace " + target, false);
    if (!SyncFolder(folder)) {
        // The new file is in place; only its durability after a crash is in doubt.
        SetError(error, "saved " + target + " but could not sync its folder", errno);
        return false;
    }
    return true;
}
