// SIGTERM, SIGINT, SIGHUP and SIGQUIT while the real window program plays: it closes as by its
// close box, exits with status 0, and no note is left sounding. And a JACK server that never
// answers (stopped) holds up neither the window nor the end. What sounds is heard where an external
// synthesizer would hear it: a JACK MIDI client of the test's, connected to the program's port
// "Sorvanta" on a JACK server of the test's own (the dummy driver, so no sound card is needed).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "export/export_program.h"
#include "midi/jack_server.h"
#include "reliability/window_program.h"

namespace {

#ifdef SORVANTA_WINDOW_PATH

// A fast arpeggio, so that many notes sound at once: BPM 300, 4 / 4, two programs (the low note
// doubled on channel 2), four chords.
constexpr const char* kFastTheme =
    "0\r\n8\r\n300\r\n33\r\n1\r\n1\r\nO1/0\r\nO5/1\r\nO6/0\r\nO4/0\r\n"
    "O1/0\r\nO57/3\r\nR2/2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n60\r\n100\r\n90";

// Starts the program on `server` with the fast theme in `folder`, `listener` on its port, and
// clicks Play until `strikes` notes came.
void PlayFastTheme(const JackServer& server, export_test::ScratchFolder& folder,
                   reliability::WindowProgram& program, reliability::SoundingListener& listener,
                   int strikes) {
    std::filesystem::create_directory(folder.path / "Theme");  // where the open dialog starts
    std::ofstream(folder / "Theme/fast.txt", std::ios::binary) << kFastTheme;
    ASSERT_EQ(program.Start({folder.path, server.name(), /*hideSoundFont=*/false}), "");
    // The built-in synthesizer's JACK audio client has the same name: whichever comes second
    // gets a number.
    ASSERT_EQ(listener.Open("^Sorvanta(-[0-9]+)?:Sorvanta$"), "") << program.Log();
    ASSERT_TRUE(program.OpenTheme("fast.txt")) << program.Log();
    // A click that arrives while the open command is still winding down is ignored, as every
    // command is while another runs; so click Play again until notes come.
    bool heard = false;
    for (int click = 0; click < 5 && !heard; ++click) {
        ASSERT_TRUE(program.Click(reliability::kPlayX, reliability::kPlayY));
        heard = reliability::WaitUntil(4, [&] { return listener.strikes() >= strikes; });
        if (!heard) std::printf("Play click %d brought %d notes\n", click + 1, listener.strikes());
    }
    ASSERT_TRUE(heard) << "only " << listener.strikes() << " notes: " << program.Log();
}

// Plays the fast theme, sends `signal` while notes sound, and checks the ending.
void PlayThenSignal(int signal) {
    JackServer server;
    const std::string serverFailure = server.Start("rel");
    ASSERT_EQ(serverFailure, "") << "the test needs jackd from jackd2";
    export_test::ScratchFolder folder;
    reliability::WindowProgram program;
    reliability::SoundingListener listener;
    PlayFastTheme(server, folder, program, listener, 40);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_NE(listener.Sounding(), "") << "the signal should come while notes sound";

    program.Signal(signal);
    ASSERT_TRUE(reliability::WaitUntil(20, [&] { return program.Exited(); }))
        << "still running 20 s after the signal";
    EXPECT_EQ(program.status(), 0) << program.Log();
    // The program waited for the server to carry the releases before it closed its port; the
    // listener counts them in its own cycle.
    reliability::WaitUntil(1, [&] { return listener.Sounding().empty(); });
    EXPECT_EQ(listener.Sounding(), "")
        << "still sounding after " << listener.strikes() << " strikes and " << listener.releases()
        << " releases, " << listener.xruns() << " late cycles at the listener: " << program.Log();
    // A release lost on the way (a late cycle) is what All Notes Off is for; say so when it was.
    const std::string perKey = listener.SoundingWithoutAllNotesOff();
    if (!perKey.empty()) {
        std::printf("left by the per-key releases alone: %s(%d late cycles at the listener)\n",
                    perKey.c_str(), listener.xruns());
    }
}

TEST(SignalsWhilePlaying, TermAndIntExitWithZeroAndLeaveNothingSounding) {
    // The JACK client library's complaints while the server is coming up.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    reliability::VirtualDisplay display;
    const std::string failure = display.Start();
    ASSERT_EQ(failure, "");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        PlayThenSignal(signal);
    }
}

// SIGHUP comes when the terminal that started the program closes, SIGQUIT from its quit key.
TEST(SignalsWhilePlaying, HupAndQuitExitWithZeroAndLeaveNothingSounding) {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    reliability::VirtualDisplay display;
    const std::string failure = display.Start();
    ASSERT_EQ(failure, "");
    for (const int signal : {SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal == SIGHUP ? "SIGHUP" : "SIGQUIT");
        PlayThenSignal(signal);
    }
}

// The JACK server goes away while the program plays on it (its port and its synthesizer): the
// program says so, and SIGTERM still ends it at once, with status 0 (before, it waited two
// seconds for a server that was gone).
TEST(ServersThatDoNotAnswer, AJackServerGoneHoldsUpNeitherTheEndNorTheWindow) {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    reliability::VirtualDisplay display;
    ASSERT_EQ(display.Start(), "");
    JackServer server;
    ASSERT_EQ(server.Start("rel"), "") << "the test needs jackd from jackd2";
    export_test::ScratchFolder folder;
    reliability::WindowProgram program;
    {
        reliability::SoundingListener listener;
        PlayFastTheme(server, folder, program, listener, 10);
        if (testing::Test::HasFatalFailure()) return;
        server.End();
        listener.Abandon();
    }
    ASSERT_TRUE(reliability::WaitUntil(5, [&] {
        return program.Log().find("the JACK server went away") != std::string::npos;
    })) << program.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the synthesizer notices too
    const auto signalled = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    ASSERT_TRUE(reliability::WaitUntil(20, [&] { return program.Exited(); }))
        << "still running 20 s after SIGTERM";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    std::printf("SIGTERM to exit with the JACK server gone: %.3f s\n", seconds);
    EXPECT_LT(seconds, 1.0) << program.Log();
    EXPECT_EQ(program.status(), 0) << program.Log();
    EXPECT_EQ(program.Log().find("did not take"), std::string::npos) << program.Log();
}

// A stopped jackd accepts the connection and never answers: the window still comes up in the
// usual time (the port counts as absent after its deadline) and SIGTERM still ends the program.
TEST(ServersThatDoNotAnswer, AStoppedJackServerHoldsUpNeitherTheWindowNorTheEnd) {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    reliability::VirtualDisplay display;
    ASSERT_EQ(display.Start(), "");
    JackServer server;
    ASSERT_EQ(server.Start("rel"), "") << "the test needs jackd from jackd2";
    server.Pause();
    export_test::ScratchFolder folder;
    reliability::WindowProgram program;
    const auto start = std::chrono::steady_clock::now();
    // Without the SoundFont, so that only the MIDI port meets the server.
    const std::string started = program.Start({folder.path, server.name(), /*hideSoundFont=*/true});
    if (started.starts_with("cannot set up"))
        GTEST_SKIP() << reliability::kNoMountNamespace << ": " << started;
    ASSERT_EQ(started, "");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Before, the window never came (over a minute); 10 s leaves room for a loaded machine.
    EXPECT_LT(seconds, 10.0) << program.Log();
    ASSERT_TRUE(reliability::WaitUntil(5, [&] {
        return program.Log().find("did not answer") != std::string::npos;
    })) << program.Log();
    program.Signal(SIGTERM);
    ASSERT_TRUE(reliability::WaitUntil(20, [&] { return program.Exited(); }))
        << "still running 20 s after SIGTERM";
    EXPECT_EQ(program.status(), 0) << program.Log();
    server.Resume();
}

#endif

}  // namespace
