// The PulseAudio output against a real server of the test's own (`pulseaudio -n` with a null
// sink), its monitor recorded with parec: a click every 100 ms of our frames, the audio thread
// held up once for far longer than the stream's buffer. The server then drops what came too
// late, but every click that is heard sits on the same 100 ms grid as before the stall: the
// stall cost sound, not time. (A stream that pre-buffers again after an underrun inserts
// silence there, and every later click comes late.)
#include "audio/pulse_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = 448;
constexpr std::int64_t kClickEvery = kRate / 10;
constexpr std::int64_t kStallAtFrame = kRate;  // a second in
constexpr auto kStall = std::chrono::milliseconds(150);

// A child process started with its output in `output`, ended with the test.
pid_t Spawn(const std::vector<std::string>& command, const std::string& output) {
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

void End(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

struct Clicks {
    std::atomic<std::int64_t> frame{0};
    bool stalled = false;
};

// The output's audio thread: one sample at half scale every kClickEvery frames of ours, and
// once, a second in, a stall.
void RenderClicks(void* context, std::int64_t, int frames, float* left, float* right) {
    auto& clicks = *static_cast<Clicks*>(context);
    const std::int64_t first = clicks.frame.load(std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i) {
        if ((first + i) % kClickEvery == 0) left[i] = right[i] = 0.5f;
    }
    clicks.frame.store(first + frames, std::memory_order_relaxed);
    if (!clicks.stalled && first >= kStallAtFrame) {
        clicks.stalled = true;
        std::this_thread::sleep_for(kStall);
    }
}

TEST(PulseOutput, AStalledCallbackCostsSoundButNotTime) {
    for (const char* program : {"pulseaudio", "pactl", "parec"}) {
        if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sorvanta-pulse-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "pulse");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const std::string socket = (folder / "pulse" / "native").string();
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);

    const pid_t server =
        Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
               "--disallow-exit", "-L", "module-null-sink sink_name=test rate=44100", "-L",
               "module-native-protocol-unix socket=" + socket},
              "/dev/null");
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        up = std::system("pactl info >/dev/null 2>&1") == 0;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(up) << "pulseaudio did not come up";
    const std::string raw = (folder / "monitor.raw").string();
    const pid_t recorder = Spawn({"parec", "-d", "test.monitor", "--rate=44100", "--channels=1",
                                  "--format=s16le", "--latency-msec=20"},
                                 raw);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    Clicks clicks;
    PulseOutput* output = OpenPulseOutput("Sorvanta test", kRate, kPeriod, RenderClicks, &clicks);
    ASSERT_NE(output, nullptr);
    while (clicks.frame.load() < 3 * kRate)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ClosePulseOutput(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    End(recorder);
    End(server);

    std::ifstream in(raw, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(folder);
    std::vector<std::int64_t> heard;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto sample = static_cast<std::int16_t>(
            static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
        if (sample > 8000) heard.push_back(static_cast<std::int64_t>(at / 2));
    }
    ASSERT_GE(heard.size(), 20u) << "the clicks were not heard";
    // Before the stall and after it, some seconds of clicks: each on the grid of the first.
    const std::int64_t stallHeardAt = heard.front() + kStallAtFrame;
    int after = 0;
    for (const std::int64_t frame : heard) {
        EXPECT_EQ((frame - heard.front()) % kClickEvery, 0) << "a click heard at " << frame;
        if (frame > stallHeardAt + kRate / 2) ++after;
    }
    EXPECT_GE(after, 10) << "too few clicks heard after the stall";
    // The stall (150 ms against a buffer of about 10) lost some clicks for good.
    const std::int64_t span = heard.back() - heard.front();
    EXPECT_LT(static_cast<std::int64_t>(heard.size()), span / kClickEvery + 1);
}

}  // namespace
