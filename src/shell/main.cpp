// The window program. It takes no command line: Qt sees only the program's name.
#include <QApplication>
#include <csignal>

#include "playback/thread_timer.h"
#include "shell/engine.h"
#include "shell/fonts.h"
#include "shell/main_window.h"
#include "shell/midi_backends.h"
#include "shell/signal_close.h"

// Window thread.
int main(int, char** argv) {
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // A sound or MIDI server that goes away leaves its client libraries writing to a closed socket:
    // that must fail there, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(qtArgc, qtArgv);
    InstallFontSubstitutions();
    SignalCloser signalCloser;

    ThreadTimer timer;
    Engine engine(timer);
    OpenProgramMidiOutput(engine);

    MainWindow window(engine, RealShellSeams());
    QObject::connect(&signalCloser, &SignalCloser::closeRequested, &window,
                     &MainWindow::CloseFromSignal);
    window.show();
    return application.exec();
}
