// A MIDI server that takes the connection and never answers (a jackd stopped with SIGSTOP): the
// port is opened off the caller's thread, counts as absent after its deadline with one line on
// standard error, and neither opening nor closing the output waits on the stuck server.
#include "midi/port_opening.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "midi/jack_server.h"
#include "midi/midi_out.h"
#include "midi/synth_out_devices.h"

namespace {

// Runs `work` on a thread of its own; false when it has not finished within `seconds` (it is
// then left running, and the test fails rather than hangs).
template <typename Work>
bool FinishesWithin(double seconds, Work work) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, work]() mutable {
        work();
        done->set_value();
    }).detach();
    return finished.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
}

TEST(PortOpening, AStoppedJackServerHoldsUpNeitherOpeningNorClosing) {
    // As the program does: the JACK client library may write to the socket of a server that this
    // test has ended.
    std::signal(SIGPIPE, SIG_IGN);
    if (AlsaSequencerAvailable()) GTEST_SKIP() << "the port would open on the ALSA sequencer";
    JackServer server;
    const std::string failure = server.Start("stopped");
    ASSERT_EQ(failure, "") << "the JACK test needs jackd (package jackd2)";
    server.Pause();

    // Kept by the threads, should one hang: a test that fails must not take the process down.
    auto out = std::make_shared<MidiOut>();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(FinishesWithin(5, [out] {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(OpenPortInBackground(std::chrono::milliseconds(300)));
        MidiOutOpen(*out, std::move(backends));
    })) << "opening waited on the server";
    ASSERT_EQ(out->backends.size(), 1u);
    SendNoteOn(*out, 1, 60, 100);                                 // to no port
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the deadline
    EXPECT_TRUE(FinishesWithin(5, [out] {
        MidiOutReset(*out);
        MidiOutClose(*out);
    })) << "closing waited on the server";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        said,
        "Sorvanta: the MIDI server did not answer within 300 ms, so there is no MIDI port.\n");
    EXPECT_TRUE(PortOpeningStuck());
    // Once the server answers again, the opening thread comes back and drops the late port; left
    // inside the library, it could hold up the end of this test program.
    server.Resume();
    for (int i = 0; i < 1000 && PortOpeningStuck(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(PortOpeningStuck()) << "the opening thread did not come back";
}

// The same server answering: the port comes, in the background, and carries the messages.
// Whether the port "Sorvanta:Sorvanta" is on the server within `seconds`, as another client sees.
bool PortAppears(int seconds) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("sorvanta-test-looker", JackNoStartServer, &status);
    if (client == nullptr) return false;
    bool found = false;
    for (int i = 0; i < 100 * seconds && !found; ++i) {
        found = jack_port_by_name(client, "Sorvanta:Sorvanta") != nullptr;
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    jack_client_close(client);
    return found;
}

TEST(PortOpening, AServerThatAnswersGetsItsPort) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer (see port_out_test.cpp)";
#endif
    // Each test runs in a process of its own: a client library writing to a server's closed
    // socket must fail there, as in the program, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    if (AlsaSequencerAvailable()) GTEST_SKIP() << "the port would open on the ALSA sequencer";
    JackServer server;
    const std::string failure = server.Start("answers");
    ASSERT_EQ(failure, "") << "the JACK test needs jackd (package jackd2)";
    testing::internal::CaptureStderr();
    {
        std::unique_ptr<MidiBackend> port = OpenPortInBackground();
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(PortAppears(2)) << "no port Sorvanta:Sorvanta";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// No MIDI server at first, and one that starts a moment later: the port is found by itself,
// without a word on standard error.
TEST(PortOpening, AServerStartedLaterGetsItsPort) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not under ThreadSanitizer (see port_out_test.cpp)";
#endif
    std::signal(SIGPIPE, SIG_IGN);
    if (AlsaSequencerAvailable()) GTEST_SKIP() << "the port would open on the ALSA sequencer";
    setenv("JACK_DEFAULT_SERVER", JackServer::NameFor("late").c_str(), 1);
    testing::internal::CaptureStderr();
    std::unique_ptr<MidiBackend> port = OpenPortInBackground();
    ASSERT_NE(port, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past the deadline
    JackServer server;
    ASSERT_EQ(server.Start("late"), "") << "the JACK test needs jackd (package jackd2)";
    ASSERT_EQ(server.name(), JackServer::NameFor("late"));
    EXPECT_TRUE(PortAppears(3)) << "no port Sorvanta:Sorvanta within 3 s of the server's start";
    port.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
