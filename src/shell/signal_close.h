// SIGINT and SIGTERM close the main window the ordinary way: the handler only writes a byte into
// a pipe, and the window thread reads it from its event loop (also from the nested loop of a modal
// dialog) and asks for the close there.
#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

class SignalCloser final : public QObject {
    Q_OBJECT

  public:
    // Window thread, after the QApplication exists. Installs the handlers of SIGINT and SIGTERM.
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
    struct sigaction previousInterrupt_ = {};
    struct sigaction previousTerminate_ = {};
};
