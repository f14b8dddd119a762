// Running part of a test in a child process: one that may be killed, or one that changes what the
// file system looks like (a mount namespace of its own, which needs root).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace reliability {

// Exit status of a child that could not set up what it needs (no mount namespace here).
inline constexpr int kCannotSetUp = 77;

struct ChildRun {
    int status = -1;     // the exit status, or -1 when the child did not exit normally
    std::string output;  // what it wrote on standard output and standard error
};

// Why a test skips that needs a mount namespace of its own: that takes root, and a root directory
// that is a mount point (in a chroot, and so in many containers, "/" cannot be made private).
inline constexpr const char* kNoMountNamespace =
    "no private mount namespace here (it needs root, and a root directory that is a mount point)";

// The child. A mount namespace of its own whose mounts the rest of the machine never sees.
inline bool EnterOwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs `body` in a forked child whose standard output and error go to a file; its return value
// is the child's exit status.
inline ChildRun RunInChild(const std::function<int()>& body) {
    char pattern[] = "/tmp/sorvanta-child-XXXXXX";
    const int capture = ::mkstemp(pattern);
    ChildRun run;
    if (capture < 0) return run;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(capture, STDOUT_FILENO);
        ::dup2(capture, STDERR_FILENO);
        const int status = body();
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(capture);
    if (pid > 0) {
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    }
    std::ifstream in(pattern, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ::unlink(pattern);
    return run;
}

}  // namespace reliability
