#include "files/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char kTemporaryPrefix[] = ".sorvanta-";
constexpr const char kTemporarySuffix[] = ".tmp";
// Links followed from the target's name before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

std::string Reason(const char* what, const std::string& path, const std::string& cause) {
    return std::string(what) + " '" + path + "': " + cause;
}

std::string Reason(const char* what, const std::string& path, int error) {
    return Reason(what, path, std::strerror(error));
}

struct PathParts {
    std::string folder;
    std::string name;
};

PathParts SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string("."), path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// The kernel's protected_symlinks rule: in a sticky world-writable folder a link is followed
// only when it belongs to the follower or to the folder's owner.
bool LinkMayBeFollowed(const std::string& folder, const struct stat& link) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return true;  // the open of the folder reports it
    const bool shared = (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

// Where the bytes for `path` go: the folder and name of the file a chain of links ends at, or
// of `path` itself when the chain leads nowhere. Only the last part of the path is resolved
// here; links among the folders are left to the kernel, which applies its own rule to them.
bool ResolveTarget(const std::string& path, std::string& folder, std::string& name,
                   std::string& reason) {
    PathParts parts = SplitPath(path);
    folder = parts.folder;
    name = parts.name;
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        parts = SplitPath(current);
        const std::string& hopFolder = parts.folder;
        struct stat info {};
        // A new file, or a chain that leads nowhere: `path` itself is written.
        if (::lstat(current.c_str(), &info) != 0) return true;
        if (!S_ISLNK(info.st_mode)) {
            folder = parts.folder;
            name = parts.name;
            return true;
        }
        if (!LinkMayBeFollowed(hopFolder, info)) {
            reason = Reason("cannot write", path,
                            "a symbolic link of another user in a shared folder is not followed");
            return false;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
        if (length < 0) {
            reason = Reason("cannot write", path, errno);
            return false;
        }
        target[length] = '\0';
        current = target[0] == '/' ? std::string(target) : parts.folder + "/" + target;
    }
    reason = Reason("cannot write", path, ELOOP);
    return false;
}

unsigned long long RandomBits() {
    unsigned long long bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == sizeof bits) return bits;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned long long>(now.tv_nsec) ^
           (static_cast<unsigned long long>(now.tv_sec) << 30);
}

// ".sorvanta-PID-XXXXXXXXXXXX.tmp": the process that made it, so a later write can tell a
// temporary whose writer is gone.
std::string TemporaryName() {
    char name[64];
    std::snprintf(name, sizeof name, "%s%ld-%012llx%s", kTemporaryPrefix,
                  static_cast<long>(::getpid()), RandomBits() & 0xFFFFFFFFFFFFULL,
                  kTemporarySuffix);
    return name;
}

// The writer's process id, or 0 when `name` is not one of our temporaries.
long TemporaryOwner(const char* name) {
    const std::size_t prefix = sizeof kTemporaryPrefix - 1;
    const std::size_t suffix = sizeof kTemporarySuffix - 1;
    const std::size_t length = std::strlen(name);
    if (length <= prefix + suffix || std::strncmp(name, kTemporaryPrefix, prefix) != 0 ||
        std::strcmp(name + length - suffix, kTemporarySuffix) != 0) {
        return 0;
    }
    long pid = 0;
    const char* c = name + prefix;
    for (; *c >= '0' && *c <= '9' && pid < 1L << 32; ++c) pid = pid * 10 + (*c - '0');
    return *c == '-' ? pid : 0;
}

bool WriteAll(int fd, const char* bytes, std::size_t size, off_t* at) {
    while (size > 0) {
        const ssize_t put = at ? ::pwrite(fd, bytes, size, *at) : ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
        if (at) *at += put;
    }
    return true;
}

// Folders on file systems that cannot sync them say EINVAL; a folder opened only as a path
// (one we may not list) says EBADF.
bool SyncFolder(int folderFd) {
    return ::fsync(folderFd) == 0 || errno == EINVAL || errno == EBADF;
}

// Gives the anonymous temporary its name.
bool LinkTemporary(AtomicFile& file) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", file.fd);
    if (::linkat(AT_FDCWD, procPath, file.folderFd, file.temporaryName.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno != ENOENT) return false;
    // No /proc: the descriptor itself, which needs the right to open files by handle.
    return ::linkat(file.fd, "", file.folderFd, file.temporaryName.c_str(), AT_EMPTY_PATH) == 0;
}

void CloseFds(AtomicFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    if (file.folderFd >= 0) ::close(file.folderFd);
    file.fd = -1;
    file.folderFd = -1;
}

}  // namespace

AtomicFile::~AtomicFile() {
    AbandonAtomicFile(*this);
}

int RemoveStaleTemporaries(int folderFd) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return 0;
    DIR* folder = ::fdopendir(listFd);
    if (folder == nullptr) {
        ::close(listFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const long pid = TemporaryOwner(entry->d_name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still runs
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            continue;
        }
        if (::unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(folder);
    return removed;
}

bool OpenAtomicFile(const std::string& path, AtomicFile& file, std::string& reason) {
    AbandonAtomicFile(file);
    file.path = path;
    if (path.empty()) {
        reason = Reason("cannot write", path, ENOENT);
        return false;
    }
    std::string folder;
    if (!ResolveTarget(path, folder, file.name, reason)) return false;
    if (file.name.empty() || file.name == "." || file.name == "..") {
        reason = Reason("cannot write", path, EISDIR);
        return false;
    }
    file.folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file.folderFd < 0 && errno == EACCES) {
        file.folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (file.folderFd < 0) {
        reason = Reason("cannot write", path, errno);
        return false;
    }
    RemoveStaleTemporaries(file.folderFd);

    struct stat existing {};
    const bool exists =
        ::fstatat(file.folderFd, file.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        reason = Reason("cannot write", path, EISDIR);
        AbandonAtomicFile(file);
        return false;
    }
    // A file nobody may write stays as it is, even for root: rewriting it in place would fail.
    if (exists && S_ISREG(existing.st_mode)) {
        const bool readOnly = (existing.st_mode & 0222) == 0;
        if (readOnly || ::faccessat(file.folderFd, file.name.c_str(), W_OK, AT_EACCESS) != 0) {
            reason = readOnly ? Reason("cannot write", path, "the file is read-only")
                              : Reason("cannot write", path, errno);
            AbandonAtomicFile(file);
            return false;
        }
    }

    // New files get 0666 less the umask, as open(2) gives any file the user creates.
    file.temporaryName = TemporaryName();
    file.fd = ::openat(file.folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    file.anonymous = file.fd >= 0;
    if (file.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
            if (attempt > 0) file.temporaryName = TemporaryName();
            file.fd = ::openat(file.folderFd, file.temporaryName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (file.fd < 0 && errno != EEXIST) break;
        }
    }
    if (file.fd < 0) {
        reason = Reason("cannot write", path, errno);
        file.temporaryName.clear();
        AbandonAtomicFile(file);
        return false;
    }
    file.temporaryPath = folder + "/" + file.temporaryName;
    // An existing file keeps its permissions, as it would if it had been rewritten in place.
    if (exists && S_ISREG(existing.st_mode)) ::fchmod(file.fd, existing.st_mode & 07777);
    return true;
}

bool WriteAtomicFile(AtomicFile& file, const void* data, std::size_t size, std::string& reason) {
    if (WriteAll(file.fd, static_cast<const char*>(data), size, nullptr)) return true;
    reason = Reason("cannot write", file.path, errno);
    return false;
}

bool PatchAtomicFile(AtomicFile& file, off_t offset, const void* data, std::size_t size,
                     std::string& reason) {
    if (WriteAll(file.fd, static_cast<const char*>(data), size, &offset)) return true;
    reason = Reason("cannot write", file.path, errno);
    return false;
}

bool CommitAtomicFile(AtomicFile& file, std::string& reason) {
    const auto fail = [&](const char* what) {
        reason = Reason(what, file.path, errno);
        AbandonAtomicFile(file);
        return false;
    };
    if (file.fd < 0) {
        errno = EBADF;
        return fail("cannot write");
    }
    if (::fsync(file.fd) != 0) return fail("cannot write");
    // From here to the rename the temporary has a name; a kill in between leaves it for the
    // next write in this folder to remove.
    if (file.anonymous) {
        if (!LinkTemporary(file)) return fail("cannot write");
        file.anonymous = false;
    }
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) return fail("cannot write");
    if (::renameat(file.folderFd, file.temporaryName.c_str(), file.folderFd, file.name.c_str()) !=
        0) {
        return fail("cannot replace");
    }
    file.temporaryName.clear();
    file.temporaryPath.clear();
    if (!SyncFolder(file.folderFd)) {
        // The new file is in place; only its durability after a crash is in doubt.
        reason = Reason("saved", file.path,
                        std::string("but could not sync its folder: ") + std::strerror(errno));
        CloseFds(file);
        return false;
    }
    CloseFds(file);
    return true;
}

void AbandonAtomicFile(AtomicFile& file) {
    const int saved = errno;
    if (!file.anonymous && !file.temporaryName.empty() && file.folderFd >= 0) {
        ::unlinkat(file.folderFd, file.temporaryName.c_str(), 0);
    }
    CloseFds(file);  // an anonymous temporary vanishes with its descriptor
    file.anonymous = false;
    file.temporaryName.clear();
    file.temporaryPath.clear();
    errno = saved;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& reason) {
    AtomicFile file;
    return OpenAtomicFile(path, file, reason) &&
           WriteAtomicFile(file, bytes.data(), bytes.size(), reason) &&
           CommitAtomicFile(file, reason);
}
