// The output's last close at the program's end: the releases go out first, then a back end stuck
// in its closing (a server that no longer answers) is left behind after the patience, so that the
// program can end anyway.
#include "midi/midi_out_ending.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "midi/midi_out.h"

namespace {

struct Heard {
    std::atomic<int> releases{0};
    std::atomic<int> holdsEnded{0};
};

// A back end that counts what it hears and, when `stuck`, never finishes closing.
class Listening final : public MidiBackend {
  public:
    Listening(Heard& heard, bool stuck) : heard_(heard), stuck_(stuck) {}
    ~Listening() override {
        while (stuck_) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    void Send(std::uint8_t status, std::uint8_t, std::uint8_t velocity) override {
        if ((status & 0xF0) == 0x90 && velocity == 0) ++heard_.releases;
    }
    void EndReceiverHolds(bool playAlongToo) override {
        if (playAlongToo) ++heard_.holdsEnded;
    }

  private:
    Heard& heard_;
    bool stuck_;
};

TEST(MidiOutEnding, ReleasesFirstThenAStuckBackEndIsLeftBehind) {
    for (const bool stuck : {false, true}) {
        SCOPED_TRACE(stuck ? "stuck" : "closes");
        // Both outlive the test when a thread is left holding them.
        auto* heard = new Heard;
        auto* out = new MidiOut;
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::make_unique<Listening>(*heard, stuck));
        MidiOutOpen(*out, std::move(backends));
        for (int note = 60; note < 64; ++note) SendNoteOn(*out, 2, note, 90);

        EXPECT_EQ(ResetAndCloseWithin(*out, std::chrono::milliseconds(200)), !stuck);
        EXPECT_EQ(heard->releases.load(), 4);
        EXPECT_EQ(heard->holdsEnded.load(), 2);  // at the reset, and at the close
        if (!stuck) {
            EXPECT_FALSE(out->open);
            delete out;
            delete heard;
        }
    }
}

}  // namespace
