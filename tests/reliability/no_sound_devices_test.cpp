// A machine without sound: no audio device, no PulseAudio, no JACK server, no ALSA sequencer, and
// in some cases no SoundFont either. The program's MIDI output opens over whatever back ends the
// machine gives, plays silently, and each missing piece is named in one line on stderr; the window
// program works as ever. The SoundFont folders and /dev/snd are hidden by empty mounts in a mount
// namespace of a child process (root only; otherwise those cases are skipped).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "export/export_program.h"
#include "midi/midi_out.h"
#include "midi/port_out.h"
#include "midi/synth_out.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/manual_timer.h"
#include "reliability/child_process.h"
#include "reliability/window_program.h"

namespace {

using export_test::ScratchFolder;
using reliability::ChildRun;
using reliability::kCannotSetUp;

// In a child: covers the SoundFont folders and /dev/snd with empty read-only folders.
bool HideSoundFontAndDevices() {
    if (!reliability::EnterOwnMountNamespace()) return false;
    for (const char* folder : {"/usr/share/sounds/sf2", "/usr/share/soundfonts", "/dev/snd"}) {
        struct stat info {};
        if (::stat(folder, &info) == 0 && ::mount("none", folder, "tmpfs", MS_RDONLY, nullptr) != 0)
            return false;
    }
    return true;
}

// In a child: no sound service to be found.
void NoSoundServices(const std::string& folder) {
    ::setenv("JACK_DEFAULT_SERVER", ("sorvanta-none-" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + folder + "/no-pulse").c_str(), 1);
}

// In a child: the window's output over the machine's back ends, two passes of arpeggios and of
// block chords driven by hand, Stop, close. Prints which back ends there were.
int PlayOverTheMachinesBackEnds() {
    std::vector<std::unique_ptr<MidiBackend>> backends;
    auto synth = MakeSynthBackend();
    auto port = MakePortBackend();
    std::fprintf(stderr, "synth: %s\nport: %s\n", synth ? "made" : "none", port ? "made" : "none");
    backends.push_back(std::move(synth));
    backends.push_back(std::move(port));

    ManualTimer timer;
    auto engine = std::make_unique<Engine>(timer);
    SetDocumentDefaults(engine->doc);
    const char* codes[] = {"O1/0", "O5/1", "O6/0", "O4/2"};
    for (int p = 0; p < kSlotCount; ++p) SlotText(engine->doc, p).set(codes[p % 4]);
    MidiOutOpen(engine->midi, std::move(backends));
    for (const bool arpeggio : {true, false}) {
        StartPlayback(*engine, arpeggio);
        if (!timer.armed()) return 3;
        for (int t = 0; t < 2 * kSlotCount * 8; ++t) timer.Fire();
    }
    SendWindowMessage(*engine, WM_STOPPLAYBACK);
    MidiOutClose(engine->midi);  // waits for the SoundFont loader, which says what it could not do
    std::fflush(nullptr);
    return 0;
}

TEST(NoSoundDevices, TheOutputPlaysSilentlyAndNamesWhatIsMissing) {
    const struct {
        const char* what;
        bool hideSoundFont;
        const char* synth;
        const char* says;  // the one line on stderr
    } cases[] = {
        {"no sound service", false, "made",
         "Sorvanta: no audio output (PulseAudio, ALSA and JACK all failed), so the built-in "
         "synthesizer is silent; "
         "start PulseAudio or PipeWire."},
        {"no sound service and no SoundFont", true, "none",
         "Sorvanta: no General MIDI SoundFont found, so the built-in synthesizer is silent; "
         "install "
         "fluid-soundfont-gm."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const ChildRun run = reliability::RunInChild([&] {
            if (c.hideSoundFont && !HideSoundFontAndDevices()) return kCannotSetUp;
            NoSoundServices(folder.path);
            return PlayOverTheMachinesBackEnds();
        });
        if (run.status == kCannotSetUp)
            GTEST_SKIP() << reliability::kNoMountNamespace << ": " << run.output;
        if (!c.hideSoundFont && FindGeneralMidiSoundFont().empty())
            GTEST_SKIP() << "no SoundFont installed";
        EXPECT_EQ(run.status, 0) << run.output;
        // The synthesizer's line comes from its loader thread, so the order of the lines is open.
        std::vector<std::string> lines = export_test::Lines(run.output);
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> expected = {std::string("synth: ") + c.synth, "port: none",
                                             c.says};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }
}

#ifdef SORVANTA_WINDOW_PATH

// The real window program with nothing to play through and no SoundFont: it shows, opens a theme,
// plays and stops, plays again, and a SIGTERM closes it with status 0.
TEST(NoSoundDevices, TheWindowProgramWorksAndPlaysSilently) {
    reliability::VirtualDisplay display;
    const std::string failure = display.Start();
    ASSERT_EQ(failure, "");
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "Theme");  // where the open dialog starts
    std::ofstream(folder / "Theme/fast.txt", std::ios::binary)
        << "0\r\n8\r\n300\r\n33\r\n1\r\n1\r\nO1/0\r\nO5/1\r\nO6/0\r\nO4/0\r\n"
           "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n60\r\n100\r\n90";

    reliability::WindowProgram program;
    const std::string started = program.Start(
        {folder.path, "sorvanta-none-" + std::to_string(::getpid()), /*hideSoundFont=*/true});
    if (started.starts_with("cannot set up"))
        GTEST_SKIP() << reliability::kNoMountNamespace << ": " << started;
    ASSERT_EQ(started, "");
    ASSERT_TRUE(program.OpenTheme("fast.txt")) << program.Log();
    ASSERT_TRUE(program.Click(reliability::kPlayX, reliability::kPlayY));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few measures at BPM 300
    ASSERT_TRUE(program.Click(reliability::kStopX, reliability::kStopY));
    ASSERT_TRUE(program.Click(reliability::kPlayX, reliability::kPlayY));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(program.Exited()) << program.Log();
    EXPECT_FALSE(
        reliability::Xdotool({"search", "--onlyvisible", "--name", "^Sorvanta$"}).out.empty());

    program.Signal(SIGTERM);
    ASSERT_TRUE(reliability::WaitUntil(20, [&] { return program.Exited(); }));
    EXPECT_EQ(program.status(), 0) << program.Log();
    EXPECT_NE(
        program.Log().find(
            "Sorvanta: no General MIDI SoundFont found, so the built-in synthesizer is silent"),
        std::string::npos)
        << program.Log();
}

#endif

}  // namespace
