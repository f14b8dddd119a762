// SIGINT, SIGTERM, SIGHUP (the terminal that started us closed) and SIGQUIT close the main window
// the ordinary way, so every note is released and the program exits with status 0: the handler
// only writes a byte into a pipe, and the window thread reads it from its event loop (also from the
// nested loop of a modal dialog) and asks for the close there. SIGQUIT too ends cleanly and leaves
// no core: a user who types the quit key wants the program gone, and silent.
#pragma once

#include <QObject>
#include <csignal>
#include <iterator>

class QSocketNotifier;

class SignalCloser final : public QObject {
    Q_OBJECT

  public:
    // Window thread, after the QApplication exists. Installs the handlers of those four signals.
    explicit SignalCloser(QObject* parent = nullptr);
    // Window thread. Puts back the handlers that were there before.
    ~SignalCloser() override;
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

  signals:
    // Once for the signals that arrived since the last time.
    void closeRequested();

  private:
    // Window thread.
    void drain();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction previous_[std::size(kSignals)] = {};
};
