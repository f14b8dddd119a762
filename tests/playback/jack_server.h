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
#include <sstream>
#include <string>
#include <thread>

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
class JackServer {
public:
    // Empty when the server is up, otherwise what went wrong and what jackd said.
    std::string Start(const std::string& name) {
        name_ = name;
        logPath_ = std::string(SORVANTA_BINARY_DIR) + "/" + name + ".log";
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        pid_ = fork();
        if (pid_ < 0) return "fork failed";
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            execlp(SORVANTA_JACKD, SORVANTA_JACKD, "--no-realtime", "--name", name.c_str(), "-d",
                   "dummy", "--rate", "44100", "--period", "128", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            if (ServerAnswers()) return {};
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "jackd exited at once: " + Log();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "jackd did not answer within 10 s: " + Log();
    }

    ~JackServer() {
        if (!logPath_.empty()) std::remove(logPath_.c_str());  // Start() reported what it said
        if (pid_ <= 0) return;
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
        // A server that did not get to clean up leaves its socket and semaphores behind.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
            const std::string file = entry.path().filename().string();
            if (file.find("_" + name_ + "_") != std::string::npos) {
                std::filesystem::remove(entry.path(), error);
            }
        }
    }

private:
    std::string Log() const {
        std::ifstream in(logPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    pid_t pid_ = -1;
    std::string name_;
    std::string logPath_;
};
