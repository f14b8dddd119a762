#include "shell/signal_close.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace {

// The write end of the pipe. A signal handler is given no context, so this one value has to live
// outside the Engine; it is set before the handlers are installed and cleared after they are gone.
std::atomic<int> wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Any thread (signal handler): async-signal-safe calls only.
extern "C" void WriteWakeByte(int) {
    const int savedErrno = errno;
    const int fd = wakeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

SignalCloser::SignalCloser(QObject* parent) : QObject(parent) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeFd.store(pipe_[1]);
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::drain);

    struct sigaction action = {};
    action.sa_handler = WriteWakeByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &previous_[i]);
}

SignalCloser::~SignalCloser() {
    if (pipe_[0] < 0) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    wakeFd.store(-1);
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void SignalCloser::drain() {
    char bytes[16];
    bool received = false;
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) received = true;
    if (received) emit closeRequested();
}
