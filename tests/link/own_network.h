// A network namespace of a test's (or a benchmark's) own, with its loopback interface up: Link's
// peers find each other there by multicast, off the machine's network and away from any other
// session. For a child process just forked (a namespace is a whole process's).
#pragma once

#include <errno.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// Empty when the process is now in a namespace of its own with lo up; otherwise why not (then
// the caller skips, naming it).
inline std::string OwnNetworkNamespace() {
    if (unshare(CLONE_NEWNET) != 0) {
        // Not allowed as we are: as root of a user namespace of our own.
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return std::string("no network namespace: ") + std::strerror(errno);
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return "no socket in the namespace";
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags |= IFF_UP | IFF_RUNNING;
        up = ioctl(s, SIOCSIFFLAGS, &request) == 0;
    }
    const int error = errno;
    close(s);
    return up ? std::string() : std::string("cannot bring lo up: ") + std::strerror(error);
}

// Runs `measure(findings)` in a child process inside a namespace of its own and hands back what
// it found. `Findings` is a plain record with a `char skipped[]` that says why no namespace could
// be had (the child leaves `measure` out then), or why the child said nothing.
template <typename Findings, typename Measure>
Findings InOwnNetwork(Measure measure) {
    Findings findings{};
    int fds[2];
    if (pipe(fds) != 0) {
        std::snprintf(findings.skipped, sizeof findings.skipped, "no pipe");
        return findings;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Findings mine{};
        const std::string why = OwnNetworkNamespace();
        if (!why.empty())
            std::snprintf(mine.skipped, sizeof mine.skipped, "%s", why.c_str());
        else
            measure(mine);
        _exit(write(fds[1], &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
    }
    close(fds[1]);
    if (child < 0 || read(fds[0], &findings, sizeof findings) != static_cast<ssize_t>(sizeof findings))
        std::snprintf(findings.skipped, sizeof findings.skipped, "the child in the namespace said nothing");
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return findings;
}
