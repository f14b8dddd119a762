#include "export/export_output.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Prepared before the first byte is written, so the handler only calls unlink and _exit.
char gTemporary[PATH_MAX];
volatile sig_atomic_t gArmed = 0;

void EndOnSignal(int signal) {
    if (gArmed) ::unlink(gTemporary);
    ::_exit(128 + signal);
}

}  // namespace

void InstallExportSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigfillset(&action.sa_mask);  // one handler at a time
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool OpenExportOutput(const std::string& path, AtomicFile& file, std::string& error) {
    if (!OpenAtomicFile(path, file, error)) return false;
    gArmed = 0;
    if (file.temporaryPath.size() < sizeof gTemporary) {
        std::memcpy(gTemporary, file.temporaryPath.c_str(), file.temporaryPath.size() + 1);
        gArmed = 1;
    }
    return true;
}

bool CommitExportOutput(AtomicFile& file, std::string& error) {
    const bool committed = CommitAtomicFile(file, error);
    gArmed = 0;
    return committed;
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
