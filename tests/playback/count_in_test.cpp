// The count-in: beats x measures sticks on the beat grid of every meter in both modes, the first
// of each measure accented, the first chord one beat after the last stick, nothing else on
// channel 10 before it; Play again counts in again; Stop ends it; off changes nothing.
#include "playback/count_in.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/meters.h"
#include "playback/control.h"
#include "playback/drums.h"
#include "playback/grooves.h"
#include "playback/metronome.h"
#include "playback_rig.h"
#include "theme_fixtures.h"

namespace {

std::size_t Strikes(const Stream& stream) {
    std::size_t n = 0;
    for (const Msg& m : stream) n += (m.status & 0xF0) == 0x90 && m.data2 > 0;
    return n;
}

TEST(CountIn, EveryMeterInBothModesCountsItsBeatsAndTheFirstChordComesABeatAfterTheLast) {
    for (int meter = 0; meter < kMeterCount; ++meter) {
        for (const bool arpeggio : {false, true}) {
            for (const int measures : {1, 2}) {
                SCOPED_TRACE("meter " + std::to_string(meter) + (arpeggio ? " arpeggio " : " block ") +
                             std::to_string(measures));
                PlaybackRig rig;
                SetSmallTheme(rig.engine.doc);
                rig.engine.doc.meter.set(std::to_string(meter).c_str());
                SetMetronome(rig.engine, true);  // the clicks wait for the first slot
                SetCountIn(rig.engine, measures);
                StartPlayback(rig.engine, arpeggio);
                const int ticksPerMeasure = arpeggio ? MeterAt(meter)->pattern->steps : 2;
                for (int i = 0; i <= measures * ticksPerMeasure; ++i) rig.timer.Fire();

                const int beats = MeterAt(meter)->beatsPerMeasure;
                const double measureNs = 1e6 * rig.timer.periodMs() * ticksPerMeasure;
                const double beatNs = measureNs / beats;
                const double firstNs = 1e6 * rig.timer.periodMs();
                std::int64_t firstChordNs = -1;
                for (const TimedMsg& m : Timed(rig)) {
                    if (m.status == 0x90 && m.velocity > 0 && firstChordNs < 0) firstChordNs = m.dueNs;
                }
                // Before the first chord, channel 10 holds the sticks alone.
                std::vector<TimedMsg> sticks;
                for (const TimedMsg& m : Timed(rig)) {
                    if (m.status == 0x99 && m.velocity > 0 && m.dueNs < firstChordNs)
                        sticks.push_back(m);
                }
                ASSERT_EQ(sticks.size(), static_cast<std::size_t>(beats * measures));
                for (std::size_t b = 0; b < sticks.size(); ++b) {
                    EXPECT_EQ(sticks[b].note, kStickNote);
                    EXPECT_EQ(sticks[b].velocity,
                              b % beats == 0 ? kAccentedStickVelocity : kStickVelocity);
                    EXPECT_NEAR(sticks[b].dueNs, firstNs + b * beatNs, 2);
                }
                EXPECT_NEAR(firstChordNs - sticks.back().dueNs, beatNs, 2);
                EXPECT_NEAR(firstChordNs, firstNs + measures * measureNs, 2);
                EXPECT_TRUE(StillSounding(OnChannel(rig.All(), 10)).size() <= 1u);
                StopPlayback(rig.engine);
                EXPECT_TRUE(StillSounding(rig.All()).empty());
            }
        }
    }
}

TEST(CountIn, PlayAgainCountsInAgainStopEndsItAndOffChangesNothing) {
    PlaybackRig rig;
    SetSmallTheme(rig.engine.doc);
    SetCountIn(rig.engine, 1);
    StartPlayback(rig.engine, false);
    rig.Fire(2);  // the count-in's measure
    EXPECT_EQ(Strikes(OnChannel(rig.Fire(), 1)), 3u);  // the first chord
    StartPlayback(rig.engine, false);                // counts in again
    EXPECT_EQ(Strikes(OnChannel(rig.Fire(2), 1)), 0u);
    StopPlayback(rig.engine);
    StartPlayback(rig.engine, false);
    SetCountIn(rig.engine, 0);  // from the next Play on
    StopPlayback(rig.engine);
    rig.Take();
    StartPlayback(rig.engine, false);
    EXPECT_EQ(Strikes(OnChannel(rig.Fire(), 1)), 3u);
    SetCountIn(rig.engine, 7);
    EXPECT_EQ(CountInMeasures(rig.engine), kMaxCountInMeasures);

    // With it off, nothing at all is sent on channel 10 and the parts are as they were.
    PlaybackRig off;
    SetSmallTheme(off.engine.doc);
    StartPlayback(off.engine, true);
    for (int i = 0; i < 20; ++i) off.timer.Fire();
    EXPECT_TRUE(OnChannel(off.All(), 10).empty());
}

}  // namespace
