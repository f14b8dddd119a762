/*
 * Keeps a table of the temporary files being written, so that SIGINT, SIGTERM or SIGHUP deletes
 * them before the process exits. Opening an output claims a free slot under the address of its
 * AtomicFile and committing frees it, so that object must stay in place between the two calls. The
 * slots have an effect only once the handlers are installed.
 */
#include "export/export_output.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Prepared before the first byte is written, so the handler only calls unlink and _exit. Up to
// kMaxOutputs outputs are open at once (the stems); one beyond is written unarmed.
constexpr int kMaxOutputs = 8;
char gTemporary[kMaxOutputs][PATH_MAX];
volatile sig_atomic_t gArmed[kMaxOutputs] = {};
const AtomicFile* gArmedFile[kMaxOutputs] = {};

// The exit status is 128 plus the signal number, so SIGINT (2) gives 130.
void EndOnSignal(int signal) {
    for (int i = 0; i < kMaxOutputs; ++i) {
        if (gArmed[i]) ::unlink(gTemporary[i]);
    }
    ::_exit(128 + signal);
}

void Disarm(const AtomicFile& file) {
    for (int i = 0; i < kMaxOutputs; ++i) {
        if (gArmedFile[i] == &file) {
            gArmed[i] = 0;
            gArmedFile[i] = nullptr;
        }
    }
}

}  // namespace

void InstallExportSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = EndOnSignal;
    sigfillset(&action.sa_mask);  // one handler at a time
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool OpenExportOutput(const std::string& path, AtomicFile& file, std::string& error) {
    Disarm(file);
    if (!OpenAtomicFile(path, file, error)) return false;
    for (int i = 0; i < kMaxOutputs; ++i) {
        if (gArmedFile[i] != nullptr || file.temporaryPath.size() >= sizeof gTemporary[i]) continue;
        std::memcpy(gTemporary[i], file.temporaryPath.c_str(), file.temporaryPath.size() + 1);
        gArmedFile[i] = &file;
        // Set last, once the path above is complete, because the handler reads the path of an
        // armed slot.
        gArmed[i] = 1;
        break;
    }
    return true;
}

bool CommitExportOutput(AtomicFile& file, std::string& error) {
    // The slot stays armed during the commit and is freed whether or not it succeeds.
    const bool committed = CommitAtomicFile(file, error);
    Disarm(file);
    return committed;
}

// Compares device and inode, so two links to one file count as the same; a path that cannot be
// examined gives false.
bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
