// A sound server that accepts connections and never answers: the built-in synthesizer must
// neither hold up the start (it counts as absent after 2 s, in one line) nor the close (which
// gives up on the server, or leaves a loader stuck in it behind, within a second).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "midi/synth_out.h"
#include "reliability/child_process.h"

namespace {

// Exit statuses of the child, one per way to fail.
enum ChildStatus { kOk = 0, kNoBackend = 1, kSlowClose = 2, kNoSocket = 3 };

TEST(MuteSoundServer, NeitherStartNorCloseWaitsForIt) {
    const std::string path = "/tmp/sorvanta-mute-pulse-" + std::to_string(::getpid());
    const reliability::ChildRun run = reliability::RunInChild([&] {
        ::alarm(30);  // a hang ends the child, and the status then says it did not exit
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        ::unlink(path.c_str());
        if (server < 0 ||
            ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(server, 16) != 0) {
            return int{kNoSocket};
        }
        // Connections land in the backlog and are never accepted: the server is mute.
        const std::string empty = path + ".alsa.conf";
        if (std::FILE* f = std::fopen(empty.c_str(), "w")) std::fclose(f);
        ::setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
        ::setenv("ALSA_CONFIG_PATH", empty.c_str(), 1);
        ::setenv("JACK_DEFAULT_SERVER", "sorvanta-no-such-server", 1);

        int status = kOk;
        auto synth = MakeSynthBackend();
        if (!synth) return int{kNoBackend};
        synth->Send(0xC0, 19, 0);
        synth->Send(0x90, 60, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        synth->Send(0x90, 60, 0);  // absent by now: dropped, not waiting
        const auto closing = std::chrono::steady_clock::now();
        synth.reset();  // a bounded wait, then a loader stuck in the server is left behind
        if (std::chrono::steady_clock::now() - closing > std::chrono::milliseconds(1200))
            status = kSlowClose;
        std::fflush(nullptr);
        ::unlink(path.c_str());
        ::unlink(empty.c_str());
        ::_exit(status);  // static destructors might wait on the stuck library
    });
    EXPECT_EQ(run.status, kOk) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_NE(run.output.find("did not answer within 2 s"), std::string::npos) << run.output;
}

}  // namespace
