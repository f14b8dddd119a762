// The window program: `sorvanta [--sync SOURCE] [--clock-out] [THEME]`
// (shell/window_arguments.h). Qt sees only the program's name.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "audio/sample_clock.h"
#include "midi/clock_in.h"
#include "midi/midi_backends.h"
#include "midi/synth_out_settings.h"
#include "playback/clock_follow.h"
#include "playback/clock_out.h"
#include "playback/engine.h"
#include "playback/grooves.h"
#include "playback/play_along.h"
#include "playback/sync.h"
#include "playback/takes.h"
#include "playback/thread_timer.h"
#include "shell/early_start.h"
#include "shell/main_window.h"
#include "shell/remembered_settings.h"
#include "shell/signal_close.h"
#include "shell/translation.h"
#include "shell/window_arguments.h"
#include "widgets/fonts.h"

namespace {

// Before Qt starts: --help, --version or a bad command line; the exit status.
int AnswerWithoutWindow(const WindowArguments& arguments) {
    switch (arguments.action) {
        case WindowAction::Run:
            break;
        case WindowAction::Help:
            std::fputs(WindowUsage(), stdout);
            return 0;
        case WindowAction::Version:
            std::printf("sorvanta %s\n", SORVANTA_VERSION);
            return 0;
        case WindowAction::Error:
            std::fprintf(stderr, "sorvanta: %s\n", arguments.error.c_str());
            return 2;
    }
    return 0;
}

// A theme named on the command line opens as the open dialog would open it: absolute, so the
// dialog starts from its folder next time. Empty for none.
std::string AbsoluteThemePath(const std::string& named) {
    if (named.empty()) return named;
    std::error_code error;
    const std::string path = std::filesystem::absolute(named, error).string();
    return error ? named : path;
}

// Window thread. The port publishes JACK's clock and transport into `sync`; following JACK's
// transport needs the port on JACK, even where the ALSA sequencer is.
PortOptions ProgramPortOptions(const WindowArguments& arguments, Sync& sync) {
    PortOptions port;
    port.jackOnly = arguments.sync == SyncSource::Jack;
    port.jackClock = &sync.jackClock;
    port.transport = &sync.transport;
    return port;
}

}  // namespace

// The program's entry; its thread is the window thread.
int main(int argc, char** argv) {
    const WindowArguments arguments =
        ParseWindowArguments(std::vector<std::string_view>(argv + 1, argv + argc));
    if (arguments.action != WindowAction::Run) return AnswerWithoutWindow(arguments);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // A sound or MIDI server that goes away leaves its client libraries writing to a closed socket:
    // that must fail there, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    NameSoundServerRole();
    std::thread fontConfigLoading = StartLoadingFontConfig();
    QApplication application(qtArgc, qtArgv);
    std::thread sessionBusConnecting = StartConnectingSessionBus();
    InstallFontSubstitutions();
    SignalCloser signalCloser;

    // The ticks run on the synthesizer's sample clock once it is known. Static: a synthesizer left
    // behind in a stuck sound server may still write it while the process ends.
    static SampleClock sampleClock;
    // The port on JACK publishes JACK's frame clock, which the ticks follow instead, and JACK's
    // transport (playback/sync.h). Static for the same reason.
    static Sync sync;
    ThreadTimer timer(&sampleClock, &sync.jackClock);
    Engine engine(timer);
    AttachSync(engine, sync, timer);
    GrooveLibrary grooves;  // fixed from here on: the menu and the ticks read it
    std::string grooveProblem;
    if (LoadGrooveFile(GrooveFilePath(), grooves, grooveProblem)) {
        engine.grooves = &grooves;
    } else {
        std::fprintf(stderr, "Sorvanta: no drum grooves: %s\n", grooveProblem.c_str());
    }
    const ChordNaming chordNaming = LoadRememberedSettings(engine);
    const auto takes = std::make_unique<Takes>();
    engine.takes = takes.get();
    // The MIDI clock arriving at "Sorvanta in": its bytes are read always, followed only while the
    // clock is the sync source.
    ClockIn clockIn;
    engine.clockIn = &clockIn;
    PlayAlongSink playAlong = EnginePlayAlongSink(engine);
    playAlong.clock = &clockIn;
    if (arguments.sync) SetSyncSource(engine, *arguments.sync);
    if (arguments.clockOut) SetClockOut(engine, true);
    engine.playhead.outputLatencyUs.store(ProgramOutputLatencyNs() / 1000);

    FinishEarlyStart(fontConfigLoading);
    MainWindow window(engine, RealShellSeams());
    FinishEarlyStart(sessionBusConnecting);
    window.SetChordNaming(chordNaming);
    QObject::connect(&signalCloser, &SignalCloser::closeRequested, &window,
                     &MainWindow::CloseFromSignal);
    const std::string themePath = AbsoluteThemePath(arguments.themePath);
    // The first frame needs neither Qt's Japanese texts (its dialogs' buttons) nor the sound and
    // MIDI output: they start once it is on the screen, and then the theme opens, so that one that
    // cannot be read says so over the window.
    window.StartAfterFirstFrame([&, themePath] {
        InstallJapaneseQtTexts(application);
        OpenProgramMidiOutput(engine.midi, &playAlong, &sampleClock,
                              ProgramPortOptions(arguments, sync));
        if (arguments.sync) ChooseSyncSource(engine, sync, *arguments.sync);
        if (!themePath.empty()) window.OpenGivenTheme(themePath);
    });
    window.show();
    return application.exec();
}
