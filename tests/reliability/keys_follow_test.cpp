// The keys that follow the chord in the real window program, played as a user plays them: the
// option comes from the settings file as the menu left it, the loop plays, and a JACK client of
// the test's strikes keys into "Sorvanta in" and listens to the port "Sorvanta". Every white key
// among the first of its octave must sound a tone of the chord heard on channel 1 at that moment
// (the later ones a tone of its scale outside the chord), in the key's own octave; a black key
// sounds as it is; and every release, after a chord change too, ends the note its strike sounded.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "export/export_program.h"
#include "midi/jack_keyboard.h"
#include "midi/jack_server.h"
#include "reliability/window_program.h"

namespace {

#ifdef SORVANTA_WINDOW_PATH

// C major, 4 / 4 at 240 BPM: a slot every 500 ms, block chords, every slot a chord: triads and
// sevenths, inversions, the related keys and the parallel key's A-flat.
constexpr const char* kTheme =
    "0\r\n8\r\n240\r\n33\r\n1\r\n0\r\n"
    "O1/0\r\nO57/1\r\nO6/0\r\nO4/2\r\nD57/0\r\nO5/0\r\nR5/0\r\nO6/0\r\n"
    "P6/0\r\nO47/3\r\nS57/0\r\nO4/0\r\nO2/0\r\nO57/0\r\nO1/0\r\nO1/2\r\n"
    "60\r\n100\r\n90";

// The keyboard of the test, and what it heard of channel 1.
class FollowKeyboard : public JackKeyboard {
  public:
    // How many chords were struck: the bass strikes once a slot.
    int Ticks() const {
        int ticks = 0;
        for (int i = 0; i < heard(); ++i) ticks += Heard(i)[0] == 0x91 && Heard(i)[2] > 0;
        return ticks;
    }
    // The pitch classes channel 1 sounds after the messages heard so far.
    unsigned ChordNow() const {
        int count[128] = {};
        for (int i = 0; i < heard(); ++i) {
            const std::array<std::uint8_t, 3>& m = Heard(i);
            if ((m[0] & 0xEF) != 0x80) continue;  // channel 1, note-on or note-off
            int& c = count[m[1]];
            if (m[0] == 0x90 && m[2] > 0)
                ++c;
            else if (c > 0)
                --c;
        }
        unsigned classes = 0;
        for (int note = 0; note < 128; ++note) {
            if (count[note] > 0) classes |= 1u << (note % 12);
        }
        return classes;
    }
};

struct Played {
    int key;
    bool strike;
    unsigned chordTones;  // what channel 1 sounded when the key was struck (strikes only)
};

TEST(KeysFollowTheChord, EveryStruckKeyFitsTheChordHeardAndEveryReleaseEndsItsOwnNote) {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    reliability::VirtualDisplay display;
    ASSERT_EQ(display.Start(), "");
    JackServer server;
    ASSERT_EQ(server.Start("rel"), "") << "the test needs jackd from jackd2";
    export_test::ScratchFolder folder;
    std::filesystem::create_directories(folder.path / "Theme");
    std::ofstream(folder / "Theme/follow.txt", std::ios::binary) << kTheme;
    // The menu's choice as the last run left it in the config folder.
    std::filesystem::create_directories(folder.path / "config/sorvanta");
    std::ofstream(folder / "config/sorvanta/settings.ini") << "[General]\nkeysFollowChord=true\n";
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);

    reliability::WindowProgram program;
    ASSERT_EQ(program.Start({folder.path, server.name(), /*hideSoundFont=*/false}), "");
    FollowKeyboard keys;
    ASSERT_EQ(keys.Open("sorvanta-follow-keys", /*listen=*/true), "") << program.Log();
    ASSERT_TRUE(program.OpenTheme("follow.txt")) << program.Log();
    bool playing = false;
    for (int click = 0; click < 5 && !playing; ++click) {
        ASSERT_TRUE(program.Click(reliability::kPlayX, reliability::kPlayY));
        playing = reliability::WaitUntil(4, [&] { return keys.Ticks() >= 2; });
    }
    ASSERT_TRUE(playing) << program.Log();

    // A slot lasts 500 ms: 150 ms after each chord change the key of the slot before is let go
    // and a new one struck, so each release comes after the chord changed.
    std::mt19937 random(25);
    std::vector<Played> played;
    int held = -1;
    for (int round = 0; round < 40; ++round) {
        const int ticks = keys.Ticks();
        ASSERT_TRUE(reliability::WaitUntil(3, [&] { return keys.Ticks() > ticks; }))
            << program.Log();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (held >= 0) {
            const std::uint8_t release = random() % 2 != 0 ? 0x80 : 0x90;  // or velocity 0
            keys.Play(release, static_cast<std::uint8_t>(held), 0);
            played.push_back({held, false, 0});
        }
        constexpr int kKeys[] = {0, 2, 4, 5, 7, 9, 11, 1, 3, 6, 8, 10};  // white ones first
        const int octave = 3 + static_cast<int>(random() % 4);
        held = 12 * octave + kKeys[random() % 12];
        const unsigned chord = keys.ChordNow();
        const auto anyChannel = static_cast<std::uint8_t>(0x90 | random() % 16);
        keys.Play(anyChannel, static_cast<std::uint8_t>(held), 100);
        played.push_back({held, true, chord});
    }
    ASSERT_TRUE(program.Click(reliability::kStopX, reliability::kStopY));

    // The keys on channel 3 as they came back: one message for each played, in order, then Stop's
    // release of the key still held (the port's All Notes Off and pedal off are left aside).
    std::vector<std::array<std::uint8_t, 3>> back;
    reliability::WaitUntil(5, [&] {
        back.clear();
        for (int i = 0; i < keys.heard(); ++i) {
            const std::uint8_t status = keys.Heard(i)[0];
            if (status == 0x92 || status == 0x82) back.push_back(keys.Heard(i));
        }
        return back.size() >= played.size() + 1;
    });
    ASSERT_EQ(back.size(), played.size() + 1)
        << keys.xruns() << " late cycles at the keyboard; " << program.Log();
    int sounds[128];
    std::fill(std::begin(sounds), std::end(sounds), -1);
    int sounding[128] = {};
    int chordTonesChecked = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        const Played& p = played[i];
        const int note = back[i][1];
        SCOPED_TRACE("key " + std::to_string(p.key) + (p.strike ? " struck" : " let go"));
        if (!p.strike) {
            EXPECT_EQ(back[i][0], 0x92);
            EXPECT_EQ(back[i][2], 0);
            EXPECT_EQ(note, sounds[p.key]) << "the release ends another note than its strike's";
            if (sounding[note] > 0) --sounding[note];
            continue;
        }
        ASSERT_EQ(back[i][0], 0x92);
        ASSERT_EQ(back[i][2], 100);
        sounds[p.key] = note;
        ++sounding[note];
        const int pc = p.key % 12;
        const bool black = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
        if (black) {
            EXPECT_EQ(note, p.key);
            continue;
        }
        EXPECT_EQ(note / 12, p.key / 12) << "outside the key's octave";
        const int place = pc < 5 ? pc / 2 : (pc + 1) / 2;  // C 0, D 1, ... B 6
        const int chordSize = std::popcount(p.chordTones);
        ASSERT_GE(chordSize, 3);
        const bool chordTone = ((p.chordTones >> (note % 12)) & 1u) != 0;
        if (place < chordSize) {
            EXPECT_TRUE(chordTone) << "note " << note << " is no tone of the chord heard";
            ++chordTonesChecked;
        } else {
            EXPECT_FALSE(chordTone) << "note " << note << ": the chord's tones come first";
        }
    }
    EXPECT_GT(chordTonesChecked, 5);
    // Stop released what the last key sounded, and nothing sounds any more.
    EXPECT_EQ(back.back()[1], sounds[played.back().key]);
    EXPECT_EQ(back.back()[2], 0);
    --sounding[back.back()[1]];
    for (int note = 0; note < 128; ++note) EXPECT_EQ(sounding[note], 0) << note;
    program.Signal(SIGTERM);
    EXPECT_TRUE(reliability::WaitUntil(20, [&] { return program.Exited(); }));
}

#endif

}  // namespace
