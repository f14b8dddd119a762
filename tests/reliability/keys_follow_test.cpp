// The keys that follow the chord in the real window program, played as a user plays them: the
// option comes from the settings file as the menu left it, the loop plays, and a JACK client of
// the test's strikes keys into "Sorvanta in" and listens to the port "Sorvanta". Every white key
// among the first of its octave must sound a tone of the chord heard on channel 1 at that moment
// (the later ones a tone of its scale outside the chord), in the key's own octave; a black key
// sounds as it is; and every release, after a chord change too, ends the note its strike sounded.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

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

// A JACK client playing into "Sorvanta in" and keeping, in order, every message of "Sorvanta".
class FollowKeyboard {
  public:
    static constexpr int kCapacity = 8192;

    std::string Open() {
        jack_status_t status{};
        client_ = jack_client_open("sorvanta-follow-keys", JackNoStartServer, &status);
        if (client_ == nullptr) return "cannot open the keyboard's JACK client";
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (out_ == nullptr || in_ == nullptr) return "cannot register the keyboard's ports";
        jack_set_process_callback(client_, Process, this);
        jack_set_xrun_callback(client_, Xrun, this);
        if (jack_activate(client_) != 0) return "cannot activate the keyboard";
        // The built-in synthesizer's audio client may hold the name "Sorvanta" first.
        bool connected = false;
        reliability::WaitUntil(30, [&] {
            const std::string input = Port("^Sorvanta(-[0-9]+)?:Sorvanta in$", JackPortIsInput);
            const std::string output = Port("^Sorvanta(-[0-9]+)?:Sorvanta$", JackPortIsOutput);
            connected = !input.empty() && !output.empty() &&
                        jack_connect(client_, jack_port_name(out_), input.c_str()) == 0 &&
                        jack_connect(client_, output.c_str(), jack_port_name(in_)) == 0;
            return connected;
        });
        return connected ? "" : "no ports Sorvanta in and Sorvanta to connect";
    }
    ~FollowKeyboard() {
        if (client_ != nullptr) jack_client_close(client_);
    }

    // Any thread but the process thread: sent in the next cycle.
    void Play(std::uint8_t status, std::uint8_t note, std::uint8_t velocity) {
        const int n = queued_.load(std::memory_order_relaxed);
        pending_[n] = {status, note, velocity};
        queued_.store(n + 1, std::memory_order_release);
    }
    int heard() const { return heard_.load(std::memory_order_acquire); }
    // The cycles the server reported late: in one, a message can be lost on the way.
    int xruns() const { return xruns_.load(std::memory_order_acquire); }
    const std::array<std::uint8_t, 3>& Heard(int i) const { return log_[i]; }
    // How many chords were struck: the bass strikes once a slot.
    int Ticks() const {
        int ticks = 0;
        for (int i = 0; i < heard(); ++i) ticks += log_[i][0] == 0x91 && log_[i][2] > 0;
        return ticks;
    }
    // The pitch classes channel 1 sounds after the messages heard so far.
    unsigned ChordNow() const { return ChordAfter(heard()); }
    unsigned ChordAfter(int end) const {
        int count[128] = {};
        for (int i = 0; i < end; ++i) {
            if ((log_[i][0] & 0xEF) != 0x80) continue;  // channel 1, note-on or note-off
            int& c = count[log_[i][1]];
            if (log_[i][0] == 0x90 && log_[i][2] > 0)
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

  private:
    std::string Port(const char* pattern, unsigned long flags) {
        const char** ports = jack_get_ports(client_, pattern, JACK_DEFAULT_MIDI_TYPE, flags);
        std::string found = ports != nullptr && ports[0] != nullptr ? ports[0] : "";
        jack_free(ports);
        return found;
    }

    static int Xrun(void* self) {
        static_cast<FollowKeyboard*>(self)->xruns_.fetch_add(1, std::memory_order_acq_rel);
        return 0;
    }

    static int Process(jack_nframes_t frames, void* self) {
        auto& keys = *static_cast<FollowKeyboard*>(self);
        void* out = jack_port_get_buffer(keys.out_, frames);
        jack_midi_clear_buffer(out);
        const int queued = keys.queued_.load(std::memory_order_acquire);
        for (int& i = keys.sent_; i < queued; ++i) {
            if (jack_midi_event_write(out, 0, keys.pending_[i].data(), 3) != 0) break;
        }
        void* in = jack_port_get_buffer(keys.in_, frames);
        for (jack_nframes_t e = 0; e < jack_midi_get_event_count(in); ++e) {
            jack_midi_event_t event;
            const int n = keys.heard_.load(std::memory_order_relaxed);
            if (jack_midi_event_get(&event, in, e) != 0 || event.size != 3 || n >= kCapacity)
                continue;
            keys.log_[n] = {event.buffer[0], event.buffer[1], event.buffer[2]};
            keys.heard_.store(n + 1, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    std::array<std::array<std::uint8_t, 3>, kCapacity> pending_{};
    std::atomic<int> queued_{0};
    int sent_ = 0;  // the process thread's
    std::array<std::array<std::uint8_t, 3>, kCapacity> log_{};
    std::atomic<int> heard_{0};
    std::atomic<int> xruns_{0};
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
    ASSERT_EQ(keys.Open(), "") << program.Log();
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
            keys.Play(random() % 2 != 0 ? 0x80 : 0x90, static_cast<std::uint8_t>(held), 0);
            played.push_back({held, false, 0});
        }
        constexpr int kKeys[] = {0, 2, 4, 5, 7, 9, 11, 1, 3, 6, 8, 10};  // white ones first
        const int octave = 3 + static_cast<int>(random() % 4);
        held = 12 * octave + kKeys[random() % 12];
        const unsigned chord = keys.ChordNow();
        keys.Play(0x90 | static_cast<int>(random() % 16), static_cast<std::uint8_t>(held), 100);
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
