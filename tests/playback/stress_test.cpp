// The window side edits, rebuilds and re-arms thousands of times while the real timer ticks every
// millisecond: run under ThreadSanitizer this shows no race and no deadlock, and afterwards no
// note is left sounding.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "playback/control.h"
#include "playback/edits.h"
#include "playback/thread_timer.h"
#include "playback_rig.h"

namespace {

const char* const kCodes[kSlotCount] = {"O1/0",  "O57/1", "0",     "O5/3",  "R1/0", "O1/0",
                                        "0",     "D57/2", "O47/3", "SR2/1", "P4/0", "0",
                                        "DR5/0", "O6/0",  "O27/3", "O5/1"};
const char* const kEditCodes[] = {"O4/1", "0", "S57/2", "O1/0", "P6/0", "D5/3"};

TEST(PlaybackStress, EditsAgainstOneMillisecondTicks) {
    ThreadTimer timer;
    Recording recording;
    Engine engine{timer};
    SetDocumentDefaults(engine.doc);
    for (int p = 0; p < kSlotCount; ++p) SlotText(engine.doc, p).set(kCodes[p]);
    engine.doc.bpm.set("60000");  // 2/2: one beat a slot, 1 ms; the arpeggio runs at its 1 ms floor
    engine.doc.meter.set("0");
    engine.doc.bassProgram.set("33");
    const ThemeDocument theme = engine.doc;
    {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakeRecordingBackend(recording));
        MidiOutOpen(engine.midi, std::move(backends));
    }

    // Each round re-arms once, waits until the new timer has ticked and then
    // edits four times, so that the ticks run while the edits do.
    constexpr int kRounds = 1000;
    constexpr int kEditsPerRound = 4;
    bool arpeggio = false;
    StartPlayback(engine, arpeggio);
    for (int round = 0; round < kRounds; ++round) {
        switch (round % 5) {
            case 0:
                arpeggio = !arpeggio;
                ToggleArpeggio(engine, arpeggio);
                break;
            case 1:
                ApplyTempo(engine, round % 10 == 1 ? 30000 : 60000, arpeggio);
                break;
            case 2:
                ApplyMeter(engine, (round / 5) % 10, arpeggio);
                break;
            case 3:
                RearmTimer(engine, arpeggio);
                break;
            case 4:
                if (round % 100 == 4) {
                    ReplaceDocument(engine, theme);
                    SendWindowMessage(engine, WM_STOPPLAYBACK);
                }
                StartPlayback(engine, arpeggio);
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1200));
        for (int e = 0; e < kEditsPerRound; ++e) {
            const int i = round * kEditsPerRound + e;
            switch (i % 6) {
                case 0:
                    ApplyVelocity(engine, i % 2 == 0 ? Part::Treble : Part::Bass, 40 + i % 88);
                    break;
                case 1:
                    StepProgram(engine, i % 4 == 1 ? Part::Bass : Part::Treble,
                                (i / 6) % 2 ? +1 : -1);
                    break;
                case 2:
                    ApplyChordCode(engine, 10 * (1 + i % 8) + (i / 8) % 2, kEditCodes[(i / 6) % 6]);
                    break;
                case 3:
                    ApplyKey(engine, i % 24);
                    break;
                case 4:
                    ApplyProgram(engine, i % 2 == 0 ? Part::Bass : Part::Treble, i % 128);
                    break;
                case 5:
                    ApplyRangeNote(engine, i % 3 == 2 ? 107 : 60);
                    break;
            }
        }
    }
    SendWindowMessage(engine, WM_STOPPLAYBACK);

    Stream stream;
    {
        std::lock_guard lock(recording.mutex);
        stream = ToStream(recording.messages);
    }
    int strikes = 0;
    for (const Msg& m : stream) strikes += (m.status & 0xF0) == 0x90 && m.data2 > 0;
    ::testing::Test::RecordProperty("strikes", strikes);
    EXPECT_GE(strikes, 200) << "only the ticks strike notes: they must have run";
    EXPECT_EQ(StillSounding(stream), Stream{});
    MidiOutClose(engine.midi);
}

}  // namespace
