// A PulseAudio server of a test's own (`pulseaudio -n` with a null sink "test", in a runtime
// folder of its own, which the test process's clients then use through PULSE_SERVER), and its
// sink's monitor recorded with parec.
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

// Empty when pulseaudio, pactl and parec are all there, else which is missing.
inline std::string MissingPrograms() {
    for (const char* program : {"pulseaudio", "pactl", "parec"}) {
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
    explicit PulseServer(int rate = 44100)
        : folder_(std::filesystem::temp_directory_path() /
                  ("sorvanta-pulse-" + std::to_string(::getpid()))),
          rate_(rate) {
        std::filesystem::create_directories(folder_ / "pulse");
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        socket_ = (folder_ / "pulse" / "native").string();
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    }
    ~PulseServer() {
        Stop();
        std::filesystem::remove_all(folder_);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // True once the server answers (within ten seconds).
    bool Start() {
        server_ = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                         "--system=false", "--disallow-exit", "-L",
                         "module-null-sink sink_name=test rate=" + std::to_string(rate_), "-L",
                         "module-native-protocol-unix socket=" + socket_},
                        "/dev/null");
        for (int i = 0; i < 100; ++i) {
            if (std::system("pactl info >/dev/null 2>&1") == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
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

    void Stop() {
        End(recorder_);
        End(server_);
    }

  private:
    std::filesystem::path folder_;
    int rate_;
    std::string socket_;
    pid_t server_ = -1;
    pid_t recorder_ = -1;
};

}  // namespace pulse_test
