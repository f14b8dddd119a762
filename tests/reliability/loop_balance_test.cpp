// Notes do not pile up while a theme loops, in either mode: from the second pass on every pass
// starts and ends in the same playback state, so a key struck more often than released in one
// pass would sound once more with every loop, held on until Stop. Checked for the example themes
// and for progressions with empty slots in odd and even places and chords repeated in both halves
// of a measure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "playback/control.h"
#include "playback/playback_rig.h"
#include "playback/slot_fixtures.h"
#include "playback/ticks.h"
#include "themefile/theme_file.h"

namespace {

// Keys struck more often than released in `stream`, as {status, key, excess}.
Stream Unbalanced(const Stream& stream) {
    int balance[16][128] = {};
    for (const Msg& m : stream) {
        if ((m.status & 0xF0) == 0x90) balance[m.status & 0x0F][m.data1] += m.data2 > 0 ? 1 : -1;
    }
    Stream excess;
    for (int channel = 0; channel < 16; ++channel) {
        for (int key = 0; key < 128; ++key) {
            if (balance[channel][key] > 0)
                excess.push_back({0x90 | channel, key, balance[channel][key]});
        }
    }
    return excess;
}

struct Progression {
    std::string what;
    ThemeDocument doc;
};

std::vector<Progression> Progressions() {
    std::vector<Progression> all;
    for (const auto& entry : std::filesystem::directory_iterator(SORVANTA_SOURCE_DIR "/Theme")) {
        Progression p{entry.path().filename().string(), {}};
        if (ReadThemeFile(entry.path().string(), p.doc)) all.push_back(p);
    }
    const struct {
        const char* what;
        const char* codes[kSlotCount];
    } crafted[] = {
        {"each chord twice",
         {"O1/0", "O1/0", "O5/0", "O5/0", "O6/0", "O6/0", "O4/0", "O4/0", "O1/0", "O1/0", "O5/0",
          "O5/0", "O6/0", "O6/0", "O4/0", "O57/0"}},
        {"odd chords around empty even slots",
         {"O1/0", "O5/1", "0", "O4/0", "0", "O6/0", "R2/1", "O57/3", "0", "D5/0", "0", "SR2/2",
          "O4/0", "0", "0", "P4/0"}},
        {"only odd slots hold chords",
         {"0", "O1/0", "0", "O5/1", "0", "O6/0", "0", "O4/2", "0", "O1/0", "0", "O5/1", "0", "O6/0",
          "0", "O57/3"}},
    };
    for (const auto& c : crafted) {
        Progression p{c.what, {}};
        SetDocumentDefaults(p.doc);
        for (int s = 0; s < kSlotCount; ++s) SlotText(p.doc, s).set(c.codes[s]);
        all.push_back(p);
    }
    return all;
}

TEST(LoopBalance, NoKeyIsStruckMoreOftenThanReleasedInALoop) {
    const std::vector<Progression> progressions = Progressions();
    ASSERT_GE(progressions.size(), 4u) << "the example themes are missing";
    for (const bool arpeggio : {false, true}) {
        for (const Progression& p : progressions) {
            for (const char* bassProgram : {"1", "33"}) {
                SCOPED_TRACE(p.what + (arpeggio ? ", arpeggio" : ", block chords") +
                             ", bass program " + bassProgram);
                PlaybackRig rig;
                rig.engine.doc = p.doc;
                rig.engine.doc.bassProgram.set(bassProgram);
                rig.engine.doc.trebleProgram.set("1");
                StartPlayback(rig.engine, arpeggio);
                ASSERT_TRUE(rig.timer.armed());
                const int ticksPerPass = kSlotCount * (arpeggio ? rig.engine.pattern.steps : 1);
                rig.Fire(ticksPerPass);
                rig.Fire(ticksPerPass);
                const Stream third = rig.Fire(ticksPerPass);
                EXPECT_FALSE(third.empty());
                EXPECT_EQ(Unbalanced(third), Stream{});
                SendWindowMessage(rig.engine, WM_STOPPLAYBACK);
                EXPECT_EQ(rig.Sounding(), Stream{});
            }
        }
    }
}

}  // namespace
