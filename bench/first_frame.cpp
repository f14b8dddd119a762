// Time from a program's exec to its first painted frame, as the X server sees it: a watcher
// client asks to hear of every window made on the display, puts a Damage object on each, and
// takes the time of the first damage report (the program's first drawing into a window).
// Runs a program and a reference in turn, so both see the same machine.
//
//   bench-first_frame [--runs N] REFERENCE [ARGS...] -- PROGRAM [ARGS...]
//
// Run it on a display of its own (xvfb-run -a -s "-screen 0 1280x1024x24" ...), where no other
// client makes windows. Prints each pair, the medians and their ratio.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Watcher {
    Display* display = nullptr;
    int damageEvent = 0;
};

// Milliseconds from just before exec of `argv` to its first damage report; -1 when none came
// within 10 s. The program is killed afterwards and waited for.
double TimeFirstFrame(Watcher& w, char* const* argv) {
    XSync(w.display, True);  // drop what earlier runs left
    const std::int64_t start = MonotonicNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[0], argv);
        std::_Exit(127);
    }
    double ms = -1;
    std::vector<Damage> damages;
    const std::int64_t deadline = start + 10'000'000'000LL;
    pollfd fd{ConnectionNumber(w.display), POLLIN, 0};
    while (ms < 0 && MonotonicNs() < deadline) {
        if (XPending(w.display) == 0) {
            ::poll(&fd, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(w.display, &event);
        const std::int64_t now = MonotonicNs();
        if (event.type == CreateNotify) {
            // Damage from the start, before the window can be mapped and drawn.
            damages.push_back(
                XDamageCreate(w.display, event.xcreatewindow.window, XDamageReportNonEmpty));
            XFlush(w.display);
        } else if (event.type == w.damageEvent + XDamageNotify) {
            ms = static_cast<double>(now - start) / 1e6;
            if (std::getenv("SORVANTA_BENCH_VERBOSE") != nullptr) {
                const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
                std::fprintf(stderr, "first damage: %dx%d at %d,%d of a %dx%d window\n",
                             d.area.width, d.area.height, d.area.x, d.area.y, d.geometry.width,
                             d.geometry.height);
            }
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    XSync(w.display, False);
    return ms;
}

// A window that went away before its Damage was made is no error for the watcher.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    int at = 1;
    if (at + 1 < argc && std::strcmp(argv[at], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[at + 1]));
        at += 2;
    }
    int dashes = at;
    while (dashes < argc && std::strcmp(argv[dashes], "--") != 0) ++dashes;
    if (dashes == at || dashes + 1 >= argc) {
        std::fprintf(
            stderr,
            "usage: bench-first_frame [--runs N] REFERENCE [ARGS...] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    std::vector<char*> reference(argv + at, argv + dashes);
    reference.push_back(nullptr);
    char* const* program = argv + dashes + 1;

    Watcher w;
    w.display = XOpenDisplay(nullptr);
    int damageError = 0;
    if (w.display == nullptr || !XDamageQueryExtension(w.display, &w.damageEvent, &damageError)) {
        std::fprintf(stderr, "bench-first_frame: needs an X display with the DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    XSelectInput(w.display, DefaultRootWindow(w.display), SubstructureNotifyMask);

    std::vector<double> ours;
    std::vector<double> theirs;
    std::printf("run  program (ms)  reference (ms)  ratio\n");
    for (int i = 0; i < runs; ++i) {
        // Alternating which goes first, so neither always follows the other.
        double a = -1;
        double b = -1;
        if (i % 2 == 0) {
            a = TimeFirstFrame(w, program);
            b = TimeFirstFrame(w, reference.data());
        } else {
            b = TimeFirstFrame(w, reference.data());
            a = TimeFirstFrame(w, program);
        }
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "bench-first_frame: run %d saw no frame within 10 s\n", i);
            return 1;
        }
        ours.push_back(a);
        theirs.push_back(b);
        std::printf("%3d  %12.1f  %14.1f  %5.2f\n", i, a, b, a / b);
    }
    const double mo = Median(ours);
    const double mt = Median(theirs);
    std::printf("median: program %.1f ms, reference %.1f ms, ratio %.2f (%d pairs)\n", mo, mt,
                mo / mt, runs);
    return 0;
}
