// SIGTERM and SIGINT while the real window program plays: it closes as by its close box, exits with
// status 0, and no note is left sounding. What sounds is heard where an external synthesizer
// would hear it: a JACK MIDI client of the test's, connected to the program's port "Sorvanta" on
// a JACK server of the test's own (the dummy driver, so no sound card is needed).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

TEST(SignalsWhilePlaying, TermAndIntExitWithZeroAndLeaveNothingSounding) {
    // The JACK client library's complaints while the server is coming up.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    reliability::VirtualDisplay display;
    const std::string failure = display.Start();
    ASSERT_EQ(failure, "");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        JackServer server;
        const std::string serverFailure = server.Start("rel");
        ASSERT_EQ(serverFailure, "") << "the test needs jackd from jackd2";
        const std::string& name = server.name();
        export_test::ScratchFolder folder;
        std::filesystem::create_directory(folder.path / "Theme");  // where the open dialog starts
        std::ofstream(folder / "Theme/fast.txt", std::ios::binary) << kFastTheme;

        reliability::WindowProgram program;
        ASSERT_EQ(program.Start({folder.path, name, /*hideSoundFont=*/false}), "");
        reliability::SoundingListener listener;
        // The built-in synthesizer's JACK audio client has the same name: whichever comes second
        // gets a number.
        ASSERT_EQ(listener.Open("^Sorvanta(-[0-9]+)?:Sorvanta$"), "") << program.Log();
        ASSERT_TRUE(program.OpenTheme("fast.txt")) << program.Log();
        // A click that arrives while the open command is still winding down is ignored, as every
        // command is while another runs; so click Play again until notes come.
        bool heard = false;
        for (int click = 0; click < 5 && !heard; ++click) {
            ASSERT_TRUE(program.Click(reliability::kPlayX, reliability::kPlayY));
            heard = reliability::WaitUntil(4, [&] { return listener.strikes() >= 40; });
            if (!heard)
                std::printf("Play click %d brought %d notes\n", click + 1, listener.strikes());
        }
        ASSERT_TRUE(heard) << "only " << listener.strikes() << " notes: " << program.Log();
        ASSERT_NE(listener.Sounding(), "") << "the signal should come while notes sound";

        program.Signal(signal);
        ASSERT_TRUE(reliability::WaitUntil(20, [&] { return program.Exited(); }))
            << "still running 20 s after the signal";
        EXPECT_EQ(program.status(), 0) << program.Log();
        // The releases went out before the program closed its port; give JACK a few cycles to hand
        // over the last of them.
        reliability::WaitUntil(1, [&] { return listener.Sounding().empty(); });
        EXPECT_EQ(listener.Sounding(), "") << "still sounding after " << listener.strikes()
                                           << " strikes and " << listener.releases() << " releases";
    }
}

#endif

}  // namespace
