// The real window program, driven from outside as a user would: a virtual X display of the test's
// own (Xvfb), clicks and typing through xdotool, signals by process id; and a JACK MIDI client that
// listens to the program's port "Sorvanta" and counts what sounds.
#pragma once

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "export/export_program.h"
#include "reliability/child_process.h"

namespace reliability {

// Where the window program's controls are, in its client area.
inline constexpr int kThemeCellX = 460, kThemeCellY = 264;
inline constexpr int kPlayX = 660, kPlayY = 314;
inline constexpr int kStopX = 760, kStopY = 314;

// Waits up to `seconds` for `done` to hold, looking every 20 ms.
template <typename Condition>
bool WaitUntil(double seconds, Condition done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

inline export_test::ProgramRun Xdotool(const std::vector<std::string>& args) {
    return export_test::RunProgram("/usr/bin/xdotool", args);
}

// Xvfb on a free display number; DISPLAY names it for this process and every child started after.
class VirtualDisplay {
  public:
    // Empty when the display is up, otherwise why not.
    std::string Start() {
        int ready[2];
        if (::pipe(ready) != 0) return "no pipe";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            // -noreset: without it the server starts afresh whenever its last client leaves (the
            // xdotool probe below), and a program connecting in that moment is refused.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0",
                     "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        std::string number;
        char c;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (number.empty()) return "Xvfb did not start (package xvfb)";
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        // Up once a client gets an answer from it.
        if (!WaitUntil(20, [] { return Xdotool({"getdisplaygeometry"}).status == 0; })) {
            return "Xvfb on :" + number + " does not answer";
        }
        return {};
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
};

#ifdef SORVANTA_WINDOW_PATH  // only where the window program is built

// How the window program is started.
struct Surroundings {
    std::string folder;  // its working folder; its standard output and error go to folder/log
    std::string
        jackServer;  // JACK_DEFAULT_SERVER: a running server of the test's, or a name of none
    bool hideSoundFont =
        false;  // SoundFont folders and /dev/snd covered by empty ones (own mount namespace)
    std::vector<std::string> arguments = {};  // the command line after the program's name
};

class WindowProgram {
  public:
    // Starts the program and waits for its main window. Empty when it is up, otherwise why not.
    std::string Start(const Surroundings& where) {
        log_ = where.folder + "/log";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
            if (where.hideSoundFont) {
                if (!EnterOwnMountNamespace()) {
                    std::perror("a mount namespace of its own");
                    ::_exit(kCannotSetUp);
                }
                for (const char* folder :
                     {"/usr/share/sounds/sf2", "/usr/share/soundfonts", "/dev/snd"}) {
                    struct stat info {};
                    if (::stat(folder, &info) == 0 &&
                        ::mount("none", folder, "tmpfs", MS_RDONLY, nullptr) != 0) {
                        ::_exit(kCannotSetUp);
                    }
                }
            }
            // No sound service to be found: an empty runtime folder, no PulseAudio server.
            const std::string runtime = where.folder + "/runtime";
            ::mkdir(runtime.c_str(), 0700);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("HOME", where.folder.c_str(), 1);
            ::setenv("PULSE_SERVER", ("unix:" + runtime + "/no-pulse").c_str(), 1);
            ::setenv("JACK_DEFAULT_SERVER", where.jackServer.c_str(), 1);
            ::unsetenv("QT_QPA_PLATFORM");
            if (::chdir(where.folder.c_str()) != 0) ::_exit(kCannotSetUp);
            std::vector<char*> argv = {const_cast<char*>(SORVANTA_WINDOW_PATH)};
            for (const std::string& word : where.arguments) argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            ::execv(SORVANTA_WINDOW_PATH, argv.data());
            ::_exit(127);
        }
        if (pid_ < 0) return "fork failed";
        const bool shown = WaitUntil(60, [this] {
            if (Exited()) return true;
            const auto found = Xdotool({"search", "--onlyvisible", "--name", "^Sorvanta$"});
            window_ = found.out.substr(0, found.out.find('\n'));
            return found.status == 0 && !window_.empty();
        });
        if (Exited()) {
            return status_ == kCannotSetUp ? "cannot set up: " + Log()
                                           : "the program ended at start with status " +
                                                 std::to_string(status_) + ": " + Log();
        }
        return shown ? "" : "no main window within 60 s: " + Log() + Diagnosis();
    }

    // What the display and the process look like when the window did not come: the windows of
    // that name with their state, and where the program's threads wait.
    std::string Diagnosis() const {
        std::string text = "\nwindows named Sorvanta:";
        const auto found = Xdotool({"search", "--name", "Sorvanta"});
        std::size_t start = 0;
        while (start < found.out.size()) {
            const std::size_t end = found.out.find('\n', start);
            const std::string id = found.out.substr(start, end - start);
            start = end == std::string::npos ? found.out.size() : end + 1;
            const auto info = export_test::RunProgram("/usr/bin/xwininfo", {"-id", id});
            for (const char* key : {"xwininfo:", "Map State:", "Width:", "Height:"}) {
                const std::size_t at = info.out.find(key);
                if (at != std::string::npos)
                    text += " " + info.out.substr(at, info.out.find('\n', at) - at);
            }
            text += ";";
        }
        if (pid_ > 0) {
            text += "\nthreads waiting in:";
            std::error_code ignored;
            const std::string task = "/proc/" + std::to_string(pid_) + "/task";
            for (const auto& entry : std::filesystem::directory_iterator(task, ignored)) {
                text += " " + export_test::ReadBytes(entry.path().string() + "/comm");
                text.pop_back();
                text += "@" + export_test::ReadBytes(entry.path().string() + "/wchan");
            }
        }
        return text;
    }

    // A click at (x, y) of the main window's client area.
    bool Click(int x, int y) {
        return Xdotool({"mousemove", "--window", window_, std::to_string(x), std::to_string(y),
                        "click", "1"})
                   .status == 0;
    }

    // Opens a theme through the theme cell: the open dialog, the typed name, Enter. The dialog
    // starts in the folder "Theme" below the program's working folder, so `name` is a file there.
    bool OpenTheme(const std::string& name) {
        // The open dialog is Qt's own, in Japanese: "開く".
        const std::string caption = "^\u958b\u304f$";
        if (!Click(kThemeCellX, kThemeCellY)) return false;
        std::string dialog;
        const bool focused = WaitUntil(20, [&] {
            const auto found = Xdotool({"search", "--onlyvisible", "--name", caption});
            dialog = found.out.substr(0, found.out.find('\n'));
            return !dialog.empty() && Xdotool({"getwindowfocus"}).out == dialog + "\n";
        });
        if (!focused) return false;
        Xdotool({"type", "--delay", "20", name});
        Xdotool({"key", "Return"});
        return WaitUntil(20, [&] {
            return Xdotool({"search", "--onlyvisible", "--name", caption}).out.empty();
        });
    }

    // Never with a pid of 0 or less: kill() would take that as a whole process group, or every
    // process there is.
    void Signal(int signal) {
        if (pid_ > 0) ::kill(pid_, signal);
    }

    // True once the program has ended; its exit status is then in status().
    bool Exited() {
        if (pid_ <= 0) return true;
        int wstatus = 0;
        if (::waitpid(pid_, &wstatus, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
        pid_ = -1;
        return true;
    }
    // The exit status, or minus the signal that ended it.
    int status() const { return status_; }
    std::string Log() const { return export_test::ReadBytes(log_); }

    ~WindowProgram() {
        if (Exited()) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string window_;
    std::string log_;
};

#endif

// A JACK client with one MIDI input that counts, per channel and key, what sounds: a strike adds
// one, a release takes one away from a key that sounds, and All Notes Off (CC 123) ends every key
// of its channel, as a synthesizer does. It also keeps the count of the per-key releases alone,
// and how many cycles the server reported late (xruns), in which messages can be lost on the way.
class SoundingListener {
  public:
    // Empty when it listens to the MIDI output port whose full name matches the regular expression
    // `source` (waiting up to 30 s for it to appear), otherwise why not.
    std::string Open(const char* source) {
        jack_status_t status{};
        client_ = jack_client_open("sorvanta-reliability-listener", JackNoStartServer, &status);
        if (client_ == nullptr) return "cannot open the listening JACK client";
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (port_ == nullptr) return "cannot register the MIDI input";
        jack_set_process_callback(client_, Process, this);
        jack_set_xrun_callback(client_, CountXrun, this);
        if (jack_activate(client_) != 0) return "cannot activate the listening client";
        // A port is listed once its client registers it, and can be connected only once that
        // client is active too: the program opens its port after its first frame, so the two
        // may be moments apart.
        std::string found;
        bool connected = false;
        WaitUntil(30, [&] {
            const char** ports =
                jack_get_ports(client_, source, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
            if (ports != nullptr && ports[0] != nullptr) found = ports[0];
            jack_free(ports);
            connected =
                !found.empty() && jack_connect(client_, found.c_str(), jack_port_name(port_)) == 0;
            return connected;
        });
        if (found.empty()) return std::string("no MIDI port ") + source;
        if (!connected) return "cannot connect " + found;
        return {};
    }
    // Forgets a client whose server went away without closing it (closing one crashes the JACK
    // library of Debian 12 now and then).
    void Abandon() { client_ = nullptr; }

    ~SoundingListener() {
        if (client_ != nullptr) jack_client_close(client_);
    }

    int strikes() const { return strikes_.load(); }
    int releases() const { return releases_.load(); }
    int xruns() const { return xruns_.load(); }
    // Keys still sounding, as "channel:key" words.
    std::string Sounding() const { return Keys(count_); }
    // Keys that the per-key releases alone left sounding.
    std::string SoundingWithoutAllNotesOff() const { return Keys(perKey_); }

  private:
    using Counts = std::atomic<int>[16][128];

    static std::string Keys(const Counts& counts) {
        std::string left;
        for (int channel = 0; channel < 16; ++channel) {
            for (int key = 0; key < 128; ++key) {
                if (counts[channel][key].load() > 0)
                    left += std::to_string(channel + 1) + ":" + std::to_string(key) + " ";
            }
        }
        return left;
    }

    // JACK's notification thread.
    static int CountXrun(void* self) {
        static_cast<SoundingListener*>(self)->xruns_.fetch_add(1);
        return 0;
    }

    // JACK's process thread.
    static int Process(jack_nframes_t frames, void* self) {
        auto& listener = *static_cast<SoundingListener*>(self);
        void* buffer = jack_port_get_buffer(listener.port_, frames);
        const jack_nframes_t events = jack_midi_get_event_count(buffer);
        for (jack_nframes_t e = 0; e < events; ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, e) != 0 || event.size < 3) continue;
            const unsigned char status = event.buffer[0];
            if ((status & 0xF0) == 0xB0 && event.buffer[1] == 123) {
                for (std::atomic<int>& count : listener.count_[status & 0x0F]) count.store(0);
                continue;
            }
            if ((status & 0xF0) != 0x90 && (status & 0xF0) != 0x80) continue;
            const int key = event.buffer[1] & 0x7F;
            std::atomic<int>& count = listener.count_[status & 0x0F][key];
            std::atomic<int>& perKey = listener.perKey_[status & 0x0F][key];
            if ((status & 0xF0) == 0x90 && event.buffer[2] > 0) {
                count.fetch_add(1);
                perKey.fetch_add(1);
                listener.strikes_.fetch_add(1);
            } else {
                if (count.load() > 0) count.fetch_sub(1);
                if (perKey.load() > 0) perKey.fetch_sub(1);
                listener.releases_.fetch_add(1);
            }
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    Counts count_ = {};
    Counts perKey_ = {};
    std::atomic<int> strikes_{0};
    std::atomic<int> xruns_{0};
    std::atomic<int> releases_{0};
};

}  // namespace reliability
