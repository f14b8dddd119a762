// The window program. It takes no command line: Qt sees only the program's name.
#include <QApplication>
#include <csignal>
#include <memory>

#include "audio/sample_clock.h"
#include "midi/midi_backends.h"
#include "midi/synth_out_settings.h"
#include "playback/engine.h"
#include "playback/play_along.h"
#include "playback/takes.h"
#include "playback/thread_timer.h"
#include "shell/main_window.h"
#include "shell/signal_close.h"
#include "shell/translation.h"
#include "widgets/fonts.h"

// Window thread.
int main(int, char** argv) {
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // A sound or MIDI server that goes away leaves its client libraries writing to a closed socket:
    // that must fail there, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    NameSoundServerRole();
    QApplication application(qtArgc, qtArgv);
    InstallFontSubstitutions();
    SignalCloser signalCloser;

    // The ticks run on the synthesizer's sample clock once it is known. Static: a synthesizer left
    // behind in a stuck sound server may still write it while the process ends.
    static SampleClock sampleClock;
    ThreadTimer timer(&sampleClock);
    Engine engine(timer);
    const auto takes = std::make_unique<Takes>();
    engine.takes = takes.get();
    const PlayAlongSink playAlong = EnginePlayAlongSink(engine);
    engine.playhead.outputLatencyUs.store(ProgramOutputLatencyNs() / 1000);

    MainWindow window(engine, RealShellSeams());
    QObject::connect(&signalCloser, &SignalCloser::closeRequested, &window,
                     &MainWindow::CloseFromSignal);
    // The first frame needs neither Qt's Japanese texts (its dialogs' buttons) nor the sound and
    // MIDI output: they start once it is on the screen.
    window.StartAfterFirstFrame([&] {
        InstallJapaneseQtTexts(application);
        OpenProgramMidiOutput(engine.midi, &playAlong, &sampleClock);
    });
    window.show();
    return application.exec();
}
