// A JACK server of a test's own: `jackd -d dummy` under a name of its own, which the test
// process's JACK clients then use (JACK_DEFAULT_SERVER).
#pragma once

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

inline std::string UniqueServerName(const char* purpose) {
    return std::string("sorvanta-") + purpose + "-" + std::to_string(getpid());
}

// Any thread. Whether a JACK server of the current JACK_DEFAULT_SERVER answers; starts none.
inline bool ServerAnswers() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("sorvanta-test-probe", JackNoStartServer, &status);
    if (client == nullptr) return false;
    jack_client_close(client);
    return true;
}

// `jackd -d dummy` under a name of its own, ended with the test (or with the test process).
//
// JACK keeps a table of eight servers that only a server of the same name clears when it finds
// the old one gone, so names that are never used again (a killed test's) would fill it for good:
// a server is named after its purpose, the build folder (two builds at once do not meet) and the
// first of a few numbers under which it starts.
class JackServer {
  public:
    // Empty when a server is up (its name in JACK_DEFAULT_SERVER and name()), otherwise what
    // went wrong and what jackd said.
    std::string Start(const char* purpose) {
        std::string failures;
        for (int n = 0; n < 3; ++n) {
            const std::string failure = StartAs(NameFor(purpose, n));
            if (failure.empty()) return {};
            failures += name_ + ": " + failure + "\n";
        }
        return failures;
    }

    // The name of the n-th try of Start(purpose): a test that starts the server later points
    // JACK_DEFAULT_SERVER at the first beforehand.
    static std::string NameFor(const char* purpose, int n = 0) {
        char build[16];
        std::snprintf(build, sizeof build, "%08zx",
                      std::hash<std::string>{}(SORVANTA_BINARY_DIR)&0xFFFFFFFF);
        return std::string("sorvanta-") + purpose + "-" + build + "-" + std::to_string(n);
    }

    const std::string& name() const { return name_; }

    // Set before Start: the server's cycles on real-time threads, as a JACK user runs it, for
    // the tests of what lands on which frame (a cycle that wakes late on a busy machine would
    // take messages meant for the one before). Where that is refused jackd runs on without.
    bool realtime = false;

    // What jackd said so far.
    std::string Log() const {
        std::ifstream in(logPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Stops and continues the server (SIGSTOP, SIGCONT): a server that takes connections and
    // never answers.
    void Pause() {
        if (pid_ > 0) kill(pid_, SIGSTOP);
    }
    void Resume() {
        if (pid_ > 0) kill(pid_, SIGCONT);
    }

    ~JackServer() { Stop(); }

    // Ends the server, as a user or a crash does; Start starts it again under the same name.
    void End() { Stop(); }

  private:
    void Stop() {
        if (!logPath_.empty()) std::remove(logPath_.c_str());  // Start() reported what it said
        logPath_.clear();
        if (pid_ <= 0) return;
        kill(pid_, SIGCONT);  // a paused server would not hear the SIGTERM
        kill(pid_, SIGTERM);
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        // A server that did not get to clean up leaves its socket and semaphores behind.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
            const std::string file = entry.path().filename().string();
            if (file.find("_" + name_ + "_") != std::string::npos) {
                std::filesystem::remove(entry.path(), error);
            }
        }
    }

    std::string StartAs(const std::string& name) {
        Stop();
        name_ = name;
        logPath_ = std::string(SORVANTA_BINARY_DIR) + "/" + name + ".log";
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        pid_ = Spawn({SORVANTA_JACKD, realtime ? "--realtime" : "--no-realtime", "--name",
                      name.c_str(), "-d", "dummy", "--rate", "44100", "--period", "128"},
                     logPath_.c_str());
        if (pid_ < 0) return "fork failed";
        // jack_wait asks from a process of its own: a client library that failed to reach a
        // server still starting can stay locked in the process that asked.
        const pid_t waiter =
            Spawn({SORVANTA_JACK_WAIT, "--server", name.c_str(), "--wait", "--timeout", "10"},
                  "/dev/null");
        if (waiter < 0) return "fork failed";
        for (int i = 0; i < 300; ++i) {  // 15 s: jack_wait's own 10 s and room for a slow start
            int status = 0;
            if (waitpid(waiter, &status, WNOHANG) == waiter) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
                return "jackd did not answer within 10 s: " + Log();
            }
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                kill(waiter, SIGKILL);
                waitpid(waiter, nullptr, 0);
                return "jackd exited at once: " + Log();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(waiter, SIGKILL);
        waitpid(waiter, nullptr, 0);
        return "jack_wait did not end within 15 s: " + Log();
    }

    // A child running `argv` with its output in `output`, ended with the test process.
    static pid_t Spawn(std::vector<const char*> argv, const char* output) {
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid != 0) return pid;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int log = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }

    pid_t pid_ = -1;
    std::string name_;
    std::string logPath_;
};
