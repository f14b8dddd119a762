// A sound server of a test's own that PulseAudio clients talk to, in a runtime folder of its own
// which the test process's clients then use (PULSE_SERVER), with a null sink "test" as the
// default sink, and that sink's monitor recorded with parec: PulseAudio itself (`pulseaudio -n`,
// 44.1 kHz), or PipeWire as a desktop has it (pipewire, wireplumber and pipewire-pulse on a
// D-Bus session bus of their own, 48 kHz).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace pulse_test {

// A child process started with its standard output in `output`, ended with the test.
inline pid_t Spawn(const std::vector<std::string>& command, const std::string& output) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& word : command) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

inline void End(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

inline bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

enum class Flavor { PulseAudio, PipeWire };

inline const char* FlavorName(Flavor flavor) {
    return flavor == Flavor::PipeWire ? "PipeWire" : "PulseAudio";
}

// Empty when the programs the server needs (and pactl, parec) are all there, else which is
// missing.
inline std::string MissingPrograms(Flavor flavor = Flavor::PulseAudio) {
    const std::vector<const char*> programs =
        flavor == Flavor::PipeWire
            ? std::vector<const char*>{"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon",
                                       "pactl", "parec"}
            : std::vector<const char*>{"pulseaudio", "pactl", "parec"};
    for (const char* program : programs) {
        if (!Installed(program)) return std::string(program) + " is not installed";
    }
    return {};
}

// Mono 16-bit samples of a raw recording.
inline std::vector<std::int16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                                    static_cast<unsigned char>(bytes[at + 1]) << 8));
    }
    return samples;
}

class PulseServer {
  public:
    // Points this process's PulseAudio clients at the server's socket, which is not there yet.
    explicit PulseServer(Flavor flavor = Flavor::PulseAudio)
        : folder_(std::filesystem::temp_directory_path() /
                  ("sorvanta-pulse-" + std::to_string(::getpid()))),
          flavor_(flavor),
          rate_(flavor == Flavor::PipeWire ? 48000 : 44100) {
        std::filesystem::create_directories(folder_ / "pulse");
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        socket_ = (folder_ / "pulse" / "native").string();
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        if (flavor_ == Flavor::PipeWire) {
            // PipeWire's daemons keep their state and look for their settings under these.
            for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
                setenv(name, (folder_ / name).c_str(), 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder_ / "bus").string()).c_str(),
                   1);
            setenv("PIPEWIRE_RUNTIME_DIR", folder_.c_str(), 1);
        }
    }
    ~PulseServer() {
        Stop();
        End(bus_);
        std::filesystem::remove_all(folder_);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    int rate() const { return rate_; }

    // True once the server answers with its sink "test" the default (within ten seconds).
    bool Start() {
        if (flavor_ == Flavor::PulseAudio) {
            daemons_.push_back(Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                      "--system=false", "--disallow-exit", "-L",
                                      "module-null-sink sink_name=test rate=" +
                                          std::to_string(rate_),
                                      "-L", "module-native-protocol-unix socket=" + socket_},
                                     "/dev/null"));
            return Answers();
        }
        if (bus_ <= 0) {
            bus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                          "--address=unix:path=" + (folder_ / "bus").string()},
                         "/dev/null");
        }
        daemons_.push_back(Spawn({"pipewire"}, "/dev/null"));
        daemons_.push_back(Spawn({"wireplumber"}, "/dev/null"));
        daemons_.push_back(Spawn({"pipewire-pulse"}, "/dev/null"));
        if (!Answers()) return false;
        return std::system("pactl load-module module-null-sink sink_name=test >/dev/null 2>&1 && "
                           "pactl set-default-sink test >/dev/null 2>&1") == 0;
    }

    // Records the sink's monitor, mono, into `name` in the server's folder, until StopRecording
    // or the server's end. Returns once the recording runs (parec takes up to a second to start).
    std::string Record(const std::string& name) {
        const std::string raw = (folder_ / name).string();
        recorder_ = Spawn({"parec", "-d", "test.monitor", "--rate=" + std::to_string(rate_),
                           "--channels=1", "--format=s16le", "--latency-msec=20"},
                          raw);
        for (int i = 0; i < 300; ++i) {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(raw, error);
            if (!error && size >= 4096) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return raw;
    }
    void StopRecording() { End(recorder_); }

    // Ends the recording and the server's daemons (the session bus stays for a restart).
    void Stop() {
        End(recorder_);
        while (!daemons_.empty()) {
            End(daemons_.back());
            daemons_.pop_back();
        }
    }

  private:
    static bool Answers() {
        for (int i = 0; i < 100; ++i) {
            if (std::system("pactl info >/dev/null 2>&1") == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::filesystem::path folder_;
    Flavor flavor_;
    int rate_;
    std::string socket_;
    std::vector<pid_t> daemons_;
    pid_t bus_ = -1;
    pid_t recorder_ = -1;
};

}  // namespace pulse_test
