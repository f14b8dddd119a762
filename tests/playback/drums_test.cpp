// The drum grooves while playing: every groove of every meter in both modes on its grid by due
// time, the fill in the pass's last measure, each hit released half a step on; the clicks step
// aside; a meter change keeps the kind; Stop releases what sounds; off changes nothing.
#include "playback/drums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "document/meters.h"
#include "playback/control.h"
#include "playback/edits.h"
#include "playback/grooves.h"
#include "playback/metronome.h"
#include "playback_rig.h"
#include "theme_fixtures.h"

namespace {

using Hit = TimedMsg;

std::vector<Hit> Channel10(PlaybackRig& rig) {
    std::vector<Hit> hits;
    for (const TimedMsg& m : Timed(rig)) {
        if (m.status == 0x99) hits.push_back(m);
    }
    return hits;
}

Msg FirstStrike(const Stream& stream) {
    for (const Msg& m : stream) {
        if (m.data2 > 0) return m;
    }
    return {};
}

const GrooveLibrary& Library() {
    static const GrooveLibrary library = [] {
        GrooveLibrary loaded;
        std::string error;
        EXPECT_TRUE(LoadGrooveFile(SORVANTA_SOURCE_DIR "/data/grooves.txt", loaded, error));
        return loaded;
    }();
    return library;
}

void Start(PlaybackRig& rig, int meter, int groove, bool arpeggio) {
    SetSmallTheme(rig.engine.doc);
    rig.engine.doc.meter.set(std::to_string(meter).c_str());
    rig.engine.grooves = &Library();
    ASSERT_TRUE(SetDrums(rig.engine, groove));
    StartPlayback(rig.engine, arpeggio);
}

TEST(Drums, EveryGrooveInBothModesPlaysItsMeasuresOnTheGridAndItsFillLast) {
    const GrooveLibrary& library = Library();
    for (int g = 0; g < static_cast<int>(library.grooves.size()); ++g) {
        for (const bool arpeggio : {false, true}) {
            const Groove& groove = library.grooves[g];
            SCOPED_TRACE(groove.name + (arpeggio ? " arpeggio" : " block"));
            PlaybackRig rig;
            Start(rig, groove.meter, g, arpeggio);
            // One pass and the first measure of the next: block chords have 8 measures a pass,
            // arpeggios 16.
            const int measures = arpeggio ? kSlotCount : kSlotCount / 2;
            const int ticksPerMeasure = arpeggio ? MeterAt(groove.meter)->pattern->steps : 2;
            for (int i = 0; i < (measures + 1) * ticksPerMeasure; ++i) rig.timer.Fire();
            rig.timer.AdvanceTo(rig.timer.NextTickNs() - 1);

            const std::int64_t periodNs = std::int64_t{rig.timer.periodMs()} * 1'000'000;
            const double measureNs = static_cast<double>(periodNs) * ticksPerMeasure;
            const double stepNs = measureNs / groove.steps;
            std::vector<Hit> expected;
            for (int m = 0; m <= measures; ++m) {
                const DrumMeasure& measure = m == measures - 1 ? groove.fill : groove.measure;
                for (int h = 0; h < measure.hitCount; ++h) {
                    const DrumHit& hit = measure.hits[h];
                    // The first tick is due one period after Play.
                    const double due = periodNs + m * measureNs + hit.step * stepNs;
                    expected.push_back({static_cast<std::int64_t>(due), 0x99, hit.note, hit.velocity});
                }
            }
            std::vector<Hit> strikes;
            for (const Hit& h : Channel10(rig)) {
                if (h.velocity > 0) strikes.push_back(h);
            }
            ASSERT_EQ(strikes.size(), expected.size());
            for (std::size_t i = 0; i < strikes.size(); ++i) {
                SCOPED_TRACE("hit " + std::to_string(i));
                EXPECT_NEAR(strikes[i].dueNs, expected[i].dueNs, 2);
                EXPECT_EQ(strikes[i].note, expected[i].note);
                EXPECT_EQ(strikes[i].velocity, expected[i].velocity);
            }
            // Each strike's release comes half a step after it.
            std::vector<Hit> all = Channel10(rig);
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (all[i].velocity == 0) continue;
                bool released = false;
                for (std::size_t j = i + 1; j < all.size() && !released; ++j) {
                    released = all[j].note == all[i].note && all[j].velocity == 0 &&
                               std::abs(all[j].dueNs - all[i].dueNs - stepNs / 2) <= 2;
                }
                EXPECT_TRUE(released) << "strike " << i << " of note " << all[i].note;
            }
            StopPlayback(rig.engine);
            EXPECT_TRUE(StillSounding(OnChannel(rig.All(), 10)).empty());
        }
    }
}

TEST(Drums, AGrooveStandsInForTheClicksAndOffSendsNothingOnChannel10) {
    PlaybackRig rig;
    SetMetronome(rig.engine, true);
    Start(rig, 8, FindGroove(Library(), "rock"), false);
    rig.timer.Fire();
    for (const Hit& h : Channel10(rig)) EXPECT_TRUE(h.note != 76 && h.note != 77) << h.note;
    ASSERT_TRUE(SetDrums(rig.engine, -1));  // "なし": the clicks come back at the next beat
    rig.timer.Fire();
    rig.timer.AdvanceTo(rig.timer.NextTickNs() - 1);
    const std::vector<Hit> hits = Channel10(rig);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.back().note, 77);

    PlaybackRig off;
    off.engine.grooves = &Library();
    SetSmallTheme(off.engine.doc);
    StartPlayback(off.engine, true);
    for (int i = 0; i < 40; ++i) off.timer.Fire();
    EXPECT_TRUE(Channel10(off).empty());
}

TEST(Drums, AMeterChangeWhilePlayingMovesToTheNewMetersGrooveOfTheSameKind) {
    const GrooveLibrary& library = Library();
    PlaybackRig rig;
    Start(rig, 8, FindGroove(library, "rock-sixteenths"), false);  // 4 / 4, busy
    rig.Fire(2);
    ApplyMeter(rig.engine, 5, false);  // 3 / 4: its busy groove is the jazz waltz
    rig.Take();
    rig.timer.Fire();
    rig.timer.AdvanceTo(rig.timer.NextTickNs() - 1);
    // Slot 2 starts a measure: the ride on its first step (the release before it is the old
    // groove's last hat).
    EXPECT_EQ(FirstStrike(OnChannel(rig.Take(), 10)), (Msg{0x99, 51, 97}));
    // A kind the meter lacks goes to its first groove: 4 / 4's half time in 3 / 4 is the waltz.
    ASSERT_TRUE(SetDrums(rig.engine, FindGroove(library, "half-time")));
    EXPECT_EQ(DrumsChosen(rig.engine), FindGroove(library, "half-time"));
    rig.Fire(2);
    rig.timer.AdvanceTo(rig.timer.NextTickNs() - 1);
    std::set<int> notes;
    for (const Msg& m : OnChannel(rig.Take(), 10)) notes.insert(m.data1);
    EXPECT_EQ(notes, (std::set<int>{36, 37, 42}));
}

TEST(Drums, TheVolumeScalesEveryHitAndStopReleasesWhatSounds) {
    PlaybackRig rig;
    SetDrumVolume(rig.engine, 50);
    Start(rig, 5, FindGroove(Library(), "waltz"), false);
    rig.timer.Fire();  // the kick at once, the side stick and hat listed for the next beats
    EXPECT_EQ(OnChannel(rig.All(), 10).front(), (Msg{0x99, 36, 63}));
    rig.timer.AdvanceTo(rig.timer.nowNs() + 500'000'000);  // the second beat struck
    ASSERT_FALSE(StillSounding(OnChannel(rig.All(), 10)).empty());
    StopPlayback(rig.engine);
    rig.timer.AdvanceTo(rig.timer.nowNs() + 5'000'000'000);
    EXPECT_TRUE(StillSounding(OnChannel(rig.All(), 10)).empty());
    // Nothing listed survives the Stop: no strike comes later.
    rig.Take();
    rig.timer.AdvanceTo(rig.timer.nowNs() + 5'000'000'000);
    EXPECT_TRUE(rig.Take().empty());
    SetDrumVolume(rig.engine, 1000);
    EXPECT_EQ(DrumVolume(rig.engine), kMaxDrumVolume);
    EXPECT_FALSE(SetDrums(rig.engine, 999));
    EXPECT_EQ(DrumsChosen(rig.engine), -1);
}

}  // namespace
