/*
 * Gathers an output under a temporary name and moves it into place at the end. Create comes first,
 * then any number of Write calls, then Commit; Discard undoes an unfinished attempt and also runs
 * on destruction. An fd_ of -1 and an empty temporary_ mean that nothing is left to close or
 * remove.
 */
#include "export/pending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Any thread.
std::string Problem(const char* what, const std::string& path, int error) {
    return std::string(what) + " '" + path + "': " + std::strerror(error);
}

}  // namespace

// Window thread.
PendingFile::~PendingFile() { Discard(); }

// Window thread.
bool PendingFile::Create(const std::string& path, std::string& error) {
    Discard();
    const std::size_t slash = path.rfind('/');
    // The slash stays with the folder: for "out/a.mid" and process 4711 the first candidate is
    // "out/.a.mid.part-4711-0".
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A hidden name in the same folder, so the rename stays on one file system. The mode lets the
    // umask decide, as for any file the user creates.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".part-%ld-%d", static_cast<long>(getpid()), attempt);
        const std::string candidate = folder + "." + name + suffix;
        // O_EXCL makes a name already taken fail with EEXIST instead of opening that file; the
        // loop then tries the next number.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            path_ = path;
            temporary_ = candidate;
            fd_ = fd;
            return true;
        }
        if (errno != EEXIST) {
            error = Problem("cannot write", path, errno);
            return false;
        }
    }
    error = Problem("cannot write", path, EEXIST);
    return false;
}

// Window thread.
bool PendingFile::Write(const void* data, std::size_t size, std::string& error) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // write may take fewer bytes than asked: if 4 of 10 go out, the next round sends the other
        // 6.
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = Problem("cannot write", path_, errno);
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Window thread.
bool PendingFile::Commit(std::string& error) {
    const int fd = fd_;
    // Cleared before the close, so Discard cannot close the same number twice.
    fd_ = -1;
    // A delayed write error can surface at close, so the rename waits for its result.
    if (close(fd) != 0) {
        error = Problem("cannot write", path_, errno);
        Discard();
        return false;
    }
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = Problem("cannot write", path_, errno);
        Discard();
        return false;
    }
    // With the name forgotten, the destructor has nothing to unlink.
    temporary_.clear();
    return true;
}

// Window thread.
void PendingFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}
