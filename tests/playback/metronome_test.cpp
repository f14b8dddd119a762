// The metronome: its clicks' notes and due times in every meter and both modes, with the hand-fired
// timer's virtual clock; a tempo change while playing; Stop; and that it changes nothing else.
#include "playback/metronome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/meters.h"
#include "playback/control.h"
#include "playback/edits.h"
#include "playback_rig.h"
#include "theme_fixtures.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

// A channel-10 message with the time it was due.
struct Click {
    std::int64_t dueNs;
    int note;
    int velocity;
    bool operator==(const Click&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Click& c) {
    return os << "{" << c.dueNs / 1e6 << " ms, " << c.note << ", " << c.velocity << "}";
}

std::vector<Click> ClicksOf(PlaybackRig& rig) {
    std::lock_guard lock(rig.recording.mutex);
    std::vector<Click> clicks;
    for (const RecordedMessage& m : rig.recording.messages) {
        if (m.status == 0x99) clicks.push_back({m.dueNs, m.data1, m.data2});
    }
    return clicks;
}

std::vector<Click> Strikes(const std::vector<Click>& clicks) {
    std::vector<Click> strikes;
    for (const Click& c : clicks) {
        if (c.velocity > 0) strikes.push_back(c);
    }
    return strikes;
}

// Everything but channel 10, as the back end saw it.
Stream PartsOf(PlaybackRig& rig) {
    Stream parts;
    for (const Msg& m : rig.All()) {
        if (m.status == 0 || (m.status & 0x0F) != 9) parts.push_back(m);
    }
    return parts;
}

// Plays `measures` measures of the small theme (slot 0-2 chords, the rest empty) in `meter`.
void PlayMeasures(PlaybackRig& rig, int meter, bool arpeggio, int measures, bool metronome) {
    SetSmallTheme(rig.engine.doc);
    rig.engine.doc.meter.set(std::to_string(meter).c_str());
    SetMetronome(rig.engine, metronome);
    StartPlayback(rig.engine, arpeggio);
    const int ticksPerMeasure = arpeggio ? MeterAt(meter)->pattern->steps : 2;
    for (int i = 0; i < measures * ticksPerMeasure; ++i) rig.timer.Fire();
    // The clicks due before the next tick, and their releases.
    rig.timer.AdvanceTo(rig.timer.NextTickNs() - 1);
}

struct MeterCase {
    int meter;
    int blockBeatMs;     // at BPM 120: half a measure (the step period) over half the beats
    int arpeggioBeatMs;  // at BPM 120: the eighths of a beat times the arpeggio step period
};

// Block beats are exact at BPM 120; arpeggio steps of 1000 / 12 and 1000 / 6 ms round down.
const MeterCase kMeters[] = {
    {0, 500, 4 * 125}, {1, 500, 2 * 250}, {2, 500, 6 * 83},  {3, 500, 3 * 166}, {4, 500, 4 * 125},
    {5, 500, 2 * 250}, {6, 500, 1 * 500}, {7, 500, 3 * 166}, {8, 500, 2 * 250}, {9, 500, 3 * 166},
};

TEST(Metronome, EveryMeterInBothModesClicksEachBeatAtItsOwnTime) {
    for (const MeterCase& c : kMeters) {
        for (const bool arpeggio : {false, true}) {
            SCOPED_TRACE("meter " + std::to_string(c.meter) + (arpeggio ? " arpeggio" : " block"));
            constexpr int kMeasures = 4;
            PlaybackRig rig;
            PlayMeasures(rig, c.meter, arpeggio, kMeasures, true);
            const int beats = MeterAt(c.meter)->beatsPerMeasure;
            const std::int64_t beatNs = (arpeggio ? c.arpeggioBeatMs : c.blockBeatMs) * kMs;
            const std::int64_t firstNs = rig.timer.periodMs() * kMs;  // one period after Play

            std::vector<Click> expected;
            for (int b = 0; b < kMeasures * beats; ++b) {
                expected.push_back({firstNs + b * beatNs, b % beats == 0 ? 76 : 77, 100});
            }
            const std::vector<Click> clicks = ClicksOf(rig);
            const std::vector<Click> strikes = Strikes(clicks);
            ASSERT_EQ(strikes.size(), expected.size());
            for (std::size_t i = 0; i < strikes.size(); ++i) {
                SCOPED_TRACE("beat " + std::to_string(i));
                EXPECT_EQ(strikes[i].note, expected[i].note);
                EXPECT_EQ(strikes[i].velocity, 100);
                // Block beats between ticks divide the step period into thirds: 1 ns of rounding.
                EXPECT_NEAR(strikes[i].dueNs, expected[i].dueNs, 1);
                EXPECT_NEAR(strikes[i].dueNs - (i > 0 ? strikes[i - 1].dueNs : 0),
                            i > 0 ? 500 * kMs : firstNs, 2 * kMs);
            }
            // Each strike is released 50 ms later, before the next strike of the same note.
            for (std::size_t i = 0; i < clicks.size(); ++i) {
                if (clicks[i].velocity == 0) continue;
                ASSERT_LT(i + 1, clicks.size());
                EXPECT_EQ(clicks[i + 1], (Click{clicks[i].dueNs + 50 * kMs, clicks[i].note, 0}));
            }
        }
    }
}

TEST(Metronome, ABeatBetweenTwoTicksIsDueAtItsOwnTimeAtAnyTempo) {
    // BPM 90 in 3 / 4: a beat of 666 ms, a step period of 999 ms, so a slot holds 1.5 beats.
    PlaybackRig rig;
    SetSmallTheme(rig.engine.doc);
    rig.engine.doc.bpm.set("90");
    rig.engine.doc.meter.set("5");
    SetMetronome(rig.engine, true);
    StartPlayback(rig.engine, false);
    for (int i = 0; i < 4; ++i) rig.timer.Fire();
    rig.timer.AdvanceTo(rig.timer.NextTickNs() - 1);
    EXPECT_EQ(Strikes(ClicksOf(rig)), (std::vector<Click>{{999 * kMs, 76, 100},
                                                          {999 * kMs + 666 * kMs, 77, 100},
                                                          {999 * kMs + 1332 * kMs, 77, 100},
                                                          {999 * kMs + 1998 * kMs, 76, 100},
                                                          {999 * kMs + 2664 * kMs, 77, 100},
                                                          {999 * kMs + 3330 * kMs, 77, 100}}));
}

TEST(Metronome, TheClicksLeaveThePartsAsTheyAreAndOffSendsNone) {
    for (const bool arpeggio : {false, true}) {
        PlaybackRig off;
        PlayMeasures(off, 5, arpeggio, 3, false);
        PlaybackRig on;
        PlayMeasures(on, 5, arpeggio, 3, true);
        StopPlayback(off.engine);
        StopPlayback(on.engine);
        EXPECT_TRUE(ClicksOf(off).empty());
        EXPECT_FALSE(ClicksOf(on).empty());
        EXPECT_EQ(PartsOf(on), PartsOf(off));
    }
}

TEST(Metronome, SwitchedOffWhilePlayingItStopsClickingAndStillReleases) {
    PlaybackRig rig;
    PlayMeasures(rig, 8, false, 1, true);  // 4 / 4 block: beats at 1000, 1500, 2000, 2500 ms
    rig.timer.Fire();                      // 3000 ms: a beat struck, one more listed for 3500
    SetMetronome(rig.engine, false);
    rig.timer.Fire();
    rig.timer.Fire();
    const std::vector<Click> clicks = ClicksOf(rig);
    ASSERT_EQ(Strikes(clicks).size(), 5u);
    EXPECT_EQ(clicks.back(), (Click{3050 * kMs, 76, 0}));
    EXPECT_TRUE(StillSounding(OnChannel(rig.All(), 10)).empty());
}

TEST(Metronome, ATempoChangeWhilePlayingMovesTheBeatsWithTheTicks) {
    PlaybackRig rig;
    SetSmallTheme(rig.engine.doc);  // 4 / 4 at BPM 120, block: two beats a slot
    SetMetronome(rig.engine, true);
    StartPlayback(rig.engine, false);
    for (int i = 0; i < 3; ++i) rig.timer.Fire();  // slots 0-2 at 1000, 2000, 3000 ms
    rig.timer.AdvanceTo(3200 * kMs);               // the click of 3000 ms released at 3050
    ApplyTempo(rig.engine, 60, false);             // step period 2000 ms from 3200 ms on
    rig.timer.Fire();                              // slot 3 at 5200 ms: beats 3 and 4
    rig.timer.Fire();                              // slot 4 at 7200 ms: a new measure
    rig.timer.AdvanceTo(rig.timer.NextTickNs() - 1);
    // The beat listed for 3500 ms belonged to the old tempo and is not struck.
    EXPECT_EQ(Strikes(ClicksOf(rig)), (std::vector<Click>{{1000 * kMs, 76, 100},
                                                          {1500 * kMs, 77, 100},
                                                          {2000 * kMs, 77, 100},
                                                          {2500 * kMs, 77, 100},
                                                          {3000 * kMs, 76, 100},
                                                          {5200 * kMs, 77, 100},
                                                          {6200 * kMs, 77, 100},
                                                          {7200 * kMs, 76, 100},
                                                          {8200 * kMs, 77, 100}}));
    EXPECT_TRUE(StillSounding(OnChannel(rig.All(), 10)).empty());
}

TEST(Metronome, StopReleasesTheLastClickAndStrikesNoMore) {
    for (const bool arpeggio : {false, true}) {
        SCOPED_TRACE(arpeggio ? "arpeggio" : "block");
        PlaybackRig rig;
        SetSmallTheme(rig.engine.doc);
        rig.engine.doc.meter.set("5");  // 3 / 4: in block mode a beat waits between the ticks
        SetMetronome(rig.engine, true);
        StartPlayback(rig.engine, arpeggio);
        rig.timer.Fire();
        ASSERT_EQ(StillSounding(OnChannel(rig.All(), 10)), (Stream{{0x99, 76, 1}}));
        rig.Take();
        StopPlayback(rig.engine);
        EXPECT_EQ(OnChannel(rig.Take(), 10), (Stream{{0x99, 76, 0}}));
        rig.timer.AdvanceTo(rig.timer.nowNs() + 10'000 * kMs);
        EXPECT_TRUE(rig.Take().empty());
    }
}

}  // namespace
