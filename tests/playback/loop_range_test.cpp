// The loop range: slots 5 to 8 loop alone, in both modes, and sound exactly as the sixteen slots
// would with those four written over and over (the same messages at the same times, the same
// releases at the wrap); the range's edges, a range starting on a second half, and a range set
// while playing.
#include "playback/loop_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/meters.h"
#include "playback/control.h"
#include "playback/drums.h"
#include "playback/grooves.h"
#include "playback_rig.h"
#include "theme_fixtures.h"

namespace {

const char* const kCodes[kSlotCount] = {"O1/0", "O6/0", "O2/0", "O5/0", "O4/0",  "0",
                                        "O57/1", "O1/2", "R1/0", "0",   "O27/0", "O5/0",
                                        "D57/0", "0",    "O6/0", "O4/0"};

struct Timed {
    std::int64_t dueNs;
    Msg msg;
    bool operator==(const Timed&) const = default;
};

std::vector<Timed> Everything(PlaybackRig& rig) {
    std::lock_guard lock(rig.recording.mutex);
    std::vector<Timed> out;
    // What Play and Stop send is due when sent (the real clock); the ticks' times are virtual.
    constexpr std::int64_t kVirtualTimes = 1'000'000'000'000;
    for (const RecordedMessage& m : rig.recording.messages)
        out.push_back({m.dueNs < kVirtualTimes ? m.dueNs : 0, {m.status, m.data1, m.data2}});
    return out;
}

// Plays `ticks` ticks of the theme whose slots are `codes`, with the loop range [first, last].
std::vector<Timed> Play(const std::vector<std::string>& codes, int first, int last, bool arpeggio,
                        int passes) {
    PlaybackRig rig;
    SetSmallTheme(rig.engine.doc);
    rig.engine.doc.meter.set("5");
    for (int p = 0; p < kSlotCount; ++p) SlotText(rig.engine.doc, p).set(codes[p].c_str());
    SetLoopStart(rig.engine, first);
    SetLoopEnd(rig.engine, last);
    StartPlayback(rig.engine, arpeggio);
    const int steps = arpeggio ? MeterAt(5)->pattern->steps : 1;
    for (int i = 0; i < passes * (last - first + 1) * steps; ++i) rig.timer.Fire();
    StopPlayback(rig.engine);
    return Everything(rig);
}

TEST(LoopRange, SlotsFiveToEightLoopAloneAndSoundAsThoseFourWrittenOverAndOver) {
    for (const bool arpeggio : {false, true}) {
        SCOPED_TRACE(arpeggio ? "arpeggio" : "block");
        std::vector<std::string> theme(kCodes, kCodes + kSlotCount);
        std::vector<std::string> repeated;
        for (int p = 0; p < kSlotCount; ++p) repeated.push_back(kCodes[4 + p % 4]);
        const std::vector<Timed> looped = Play(theme, 4, 7, arpeggio, 4);  // 4 passes of 4 slots
        const std::vector<Timed> model = Play(repeated, 0, 15, arpeggio, 1);
        EXPECT_EQ(looped, model);
        EXPECT_TRUE(StillSounding([&] {
                        Stream s;
                        for (const Timed& t : looped) s.push_back(t.msg);
                        return s;
                    }())
                        .empty());
    }
}

TEST(LoopRange, TheEdgesMoveEachOtherAndTheWholeLoopIsTheDefault) {
    PlaybackRig rig;
    EXPECT_TRUE(IsWholeLoop(LoopRangeOf(rig.engine)));
    SetLoopEnd(rig.engine, 7);
    SetLoopStart(rig.engine, 4);
    EXPECT_EQ(LoopRangeOf(rig.engine).first, 4);
    EXPECT_EQ(LoopRangeOf(rig.engine).last, 7);
    SetLoopStart(rig.engine, 9);  // after the end: the end moves to the last slot
    EXPECT_EQ(LoopRangeOf(rig.engine).last, 15);
    SetLoopEnd(rig.engine, 3);  // before the start: the start moves to slot 0
    EXPECT_EQ(LoopRangeOf(rig.engine).first, 0);
    EXPECT_EQ(LoopRangeOf(rig.engine).last, 3);
    ClearLoopRange(rig.engine);
    EXPECT_TRUE(IsWholeLoop(LoopRangeOf(rig.engine)));
}

TEST(LoopRange, ARangeOnASecondHalfAndOneSetWhilePlayingLeaveNothingSoundingAtTheWrap) {
    for (const bool arpeggio : {false, true}) {
        SCOPED_TRACE(arpeggio ? "arpeggio" : "block");
        PlaybackRig rig;
        SetSmallTheme(rig.engine.doc);
        for (int p = 0; p < kSlotCount; ++p) SlotText(rig.engine.doc, p).set(kCodes[p]);
        const int steps = arpeggio ? MeterAt(8)->pattern->steps : 1;
        StartPlayback(rig.engine, arpeggio);
        for (int i = 0; i < 3 * steps; ++i) rig.timer.Fire();  // slots 0-2
        SetLoopStart(rig.engine, 7);  // a second half, then two measures
        SetLoopEnd(rig.engine, 10);
        // Slots 3 and then 7 to 10 over and over. Once slot 7 has played at a wrap, only what it
        // struck sounds: the range's end was released within it, as a slot releases the last.
        for (int pass = 0; pass < 4; ++pass) {
            for (int i = 0; i < (pass == 0 ? 1 : 3) * steps; ++i) rig.timer.Fire();
            {
                std::lock_guard lock(rig.engine.playbackLock);
                EXPECT_EQ(rig.engine.counters.slot, 7);  // slots 4 to 6 are left out
                EXPECT_EQ(rig.engine.counters.step, 0);
            }
            const Stream wrap = rig.Fire(steps);  // slot 7
            for (const Msg& m : rig.Sounding()) {
                const bool struckNow = std::any_of(wrap.begin(), wrap.end(), [&](const Msg& w) {
                    return w.status == m.status && w.data1 == m.data1 && w.data2 > 0;
                });
                EXPECT_TRUE(struckNow) << "pass " << pass << ": " << m << " rings on";
            }
        }
    }
}

}  // namespace
