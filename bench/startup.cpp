// Start-up of the window program: the time from the start of a fresh process to the end of the
// main window's first paint, and the resident memory then; and, in a second kind of run, the
// resident memory once the SoundFont is in and two instruments play.
//
//   bench-startup [RUNS]       RUNS (default 20) fresh processes to the first paint, then one
//                              process that plays until its memory settles
//
// Each child process does what the program's main() does, in the same order; the parent takes
// the clock just before it forks. Run it on the platform to be measured (QT_QPA_PLATFORM=offscreen,
// or under xvfb-run); the SoundFont loads only where the synthesizer finds an audio output.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/sample_clock.h"
#include "midi/midi_backends.h"
#include "midi/synth_out_settings.h"
#include "playback/engine.h"
#include "playback/play_along.h"
#include "playback/takes.h"
#include "playback/thread_timer.h"
#include "shell/early_start.h"
#include "shell/main_window.h"
#include "shell/signal_close.h"
#include "shell/translation.h"
#include "widgets/fonts.h"

namespace {

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// The main window, reporting the end of its first paint on `reportFd`.
class TimedWindow final : public MainWindow {
  public:
    TimedWindow(Engine& engine, int reportFd, bool play)
        : MainWindow(engine, RealShellSeams()), engine_(engine), reportFd_(reportFd), play_(play) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (!painted_) {
            painted_ = true;
            // The children paint after the window in the same pass, and the pass ends with the
            // flush to the screen: report just after it, ahead of what the window starts after
            // its first frame (queued by its own paintEvent below).
            QTimer::singleShot(0, this, [this] { AfterFirstPaint(); });
        }
        MainWindow::paintEvent(event);
    }

  private:
    // Window thread.
    void AfterFirstPaint() {
        Report("paint", MonotonicNs());
        if (!play_) {
            close();
            return;
        }
        // Two instruments: an acoustic bass under a piano, over a four-chord loop.
        engine_.doc.bassProgram.set("33");
        engine_.doc.trebleProgram.set("1");
        const char* codes[4] = {"O1/0", "O5/0", "O6/0", "O4/0"};
        for (int p = 0; p < kSlotCount; ++p) SlotText(engine_.doc, p).set(codes[(p / 2) % 4]);
        DispatchCommand(kPlayButton);
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] { Settle(); });
        poll->start(100);
    }

    // Window thread. Reports once the resident memory has not grown for two seconds (at most
    // 20 seconds after the first paint).
    void Settle() {
        ++polls_;
        const long rss = ResidentKb();
        if (rss > peakKb_) {
            peakKb_ = rss;
            stablePolls_ = 0;
        } else {
            ++stablePolls_;
        }
        if (stablePolls_ >= 20 || polls_ >= 200) {
            Report("loaded", MonotonicNs());
            close();
        }
    }

    void Report(const char* what, std::int64_t ns) {
        char line[128];
        const int n = std::snprintf(line, sizeof line, "%s %lld %ld\n", what,
                                    static_cast<long long>(ns), ResidentKb());
        [[maybe_unused]] const ssize_t written = ::write(reportFd_, line, static_cast<size_t>(n));
    }

    Engine& engine_;
    int reportFd_;
    bool play_;
    bool painted_ = false;
    int polls_ = 0;
    int stablePolls_ = 0;
    long peakKb_ = 0;
};

// The child: main() of the program, with the timed window.
int Child(char* programName, int reportFd, bool play) {
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    NameSoundServerRole();
    std::thread fontConfigLoading = StartLoadingFontConfig();
    QApplication application(qtArgc, qtArgv);
    std::thread sessionBusConnecting = StartConnectingSessionBus();
    InstallFontSubstitutions();
    SignalCloser signalCloser;

    static SampleClock sampleClock;
    ThreadTimer timer(&sampleClock);
    Engine engine(timer);
    const auto takes = std::make_unique<Takes>();
    engine.takes = takes.get();
    const PlayAlongSink playAlong = EnginePlayAlongSink(engine);
    engine.playhead.outputLatencyUs.store(ProgramOutputLatencyNs() / 1000);

    FinishEarlyStart(fontConfigLoading);
    TimedWindow window(engine, reportFd, play);
    FinishEarlyStart(sessionBusConnecting);
    QObject::connect(&signalCloser, &SignalCloser::closeRequested, &window,
                     &MainWindow::CloseFromSignal);
    window.StartAfterFirstFrame([&] {
        InstallJapaneseQtTexts(application);
        OpenProgramMidiOutput(engine.midi, &playAlong, &sampleClock);
    });
    window.show();
    return application.exec();
}

struct Sample {
    double ms = -1;
    long rssKb = -1;
    double loadedRssMb = -1;
};

// Starts one child and reads its reports.
Sample RunChild(const char* self, bool play) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const std::int64_t start = MonotonicNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execl(self, self, "--child", fd.c_str(), play ? "play" : "paint",
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    Sample sample;
    char what[16];
    long long ns = 0;
    long rss = 0;
    const char* cursor = text.c_str();
    int used = 0;
    while (std::sscanf(cursor, "%15s %lld %ld%n", what, &ns, &rss, &used) == 3) {
        cursor += used;
        if (std::strcmp(what, "paint") == 0) {
            sample.ms = static_cast<double>(ns - start) / 1e6;
            sample.rssKb = rss;
        } else if (std::strcmp(what, "loaded") == 0) {
            sample.loadedRssMb = static_cast<double>(rss) / 1024.0;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench-startup: a child ended with status %d\n", status);
    }
    return sample;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        return Child(argv[0], std::atoi(argv[2]), std::strcmp(argv[3], "play") == 0);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform: %s\n",
                platform ? platform : (std::getenv("DISPLAY") ? "xcb" : "default"));

    std::vector<double> times;
    std::vector<long> rss;
    for (int i = 0; i < runs; ++i) {
        const Sample s = RunChild("/proc/self/exe", false);
        if (s.ms < 0) {
            std::fprintf(stderr, "bench-startup: run %d reported no paint\n", i);
            return 1;
        }
        times.push_back(s.ms);
        rss.push_back(s.rssKb);
    }
    std::sort(times.begin(), times.end());
    std::sort(rss.begin(), rss.end());
    std::printf(
        "first paint after process start: median %.1f ms, min %.1f ms, max %.1f ms (%d runs)\n",
        times[times.size() / 2], times.front(), times.back(), runs);
    std::printf("resident memory at the first paint: median %.1f MB\n",
                static_cast<double>(rss[rss.size() / 2]) / 1024.0);

    const Sample playing = RunChild("/proc/self/exe", true);
    std::printf("resident memory while two instruments play, once it has settled: %.1f MB\n",
                playing.loadedRssMb);
    return 0;
}
