// The practice ramp: +5 BPM every 2 passes gives the step periods of each tempo from the tick after
// the pass on, in both modes and over a loop range, up to the limit; the drums between ticks
// follow the new period; the theme is untouched; Stop and Play start from the theme's tempo.
#include "playback/ramp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/meters.h"
#include "playback/control.h"
#include "playback/drums.h"
#include "playback/grooves.h"
#include "playback/loop_range.h"
#include "playback_rig.h"
#include "theme_fixtures.h"

namespace {

// The spacing of the ticks fired, in ms.
std::vector<std::int64_t> Periods(PlaybackRig& rig, int ticks) {
    std::vector<std::int64_t> periods;
    std::int64_t last = rig.timer.nowNs();
    for (int i = 0; i < ticks; ++i) {
        const std::int64_t due = rig.timer.NextTickNs();
        rig.timer.Fire();
        periods.push_back((due - last) / 1'000'000);
        last = due;
    }
    return periods;
}

TEST(Ramp, FiveMoreBpmEveryTwoPassesGivesEachTempoItsStepPeriodUpToTheLimit) {
    for (const bool arpeggio : {false, true}) {
        SCOPED_TRACE(arpeggio ? "arpeggio" : "block");
        PlaybackRig rig;
        SetSmallTheme(rig.engine.doc);  // 4 / 4 at BPM 120
        SetRamp(rig.engine, 2, 5, 128);
        SetLoopStart(rig.engine, 4);  // a pass of four slots
        SetLoopEnd(rig.engine, 7);
        StartPlayback(rig.engine, arpeggio);
        const int steps = arpeggio ? 8 : 1;
        const int perPass = 4 * steps;
        const std::vector<std::int64_t> periods = Periods(rig, 7 * perPass);
        // BPM 120, 125, 128 (the limit) and on: a half measure of 2 beats of 500, 480 and 468 ms;
        // an eighth a quarter of that.
        const auto period = [&](int bpm) {
            const int half = 2 * (60000 / bpm);
            return arpeggio ? 2 * half / 8 : half;
        };
        for (int i = 0; i < 7 * perPass; ++i) {
            const int pass = i / perPass;
            const int bpm = pass < 2 ? 120 : pass < 4 ? 125 : 128;
            ASSERT_EQ(periods[i], period(bpm)) << "tick " << i;
        }
        EXPECT_EQ(RampTempoShown(rig.engine), 128);
        EXPECT_STREQ(rig.engine.doc.bpm.view().data(), "120");  // the theme as it was
        StopPlayback(rig.engine);
        EXPECT_EQ(RampTempoShown(rig.engine), std::nullopt);
        StartPlayback(rig.engine, arpeggio);
        EXPECT_EQ(Periods(rig, 1).front(), period(120));
    }
}

TEST(Ramp, TheDrumsBetweenTicksFollowTheNewPeriodAndOffChangesNothing) {
    GrooveLibrary library;
    std::string error;
    ASSERT_TRUE(LoadGrooveFile(SORVANTA_SOURCE_DIR "/data/grooves.txt", library, error));
    PlaybackRig rig;
    SetSmallTheme(rig.engine.doc);
    rig.engine.grooves = &library;
    ASSERT_TRUE(SetDrums(rig.engine, FindGroove(library, "rock")));
    SetRamp(rig.engine, 1, 20, 0);  // every pass: 120, 140, ...
    StartPlayback(rig.engine, false);
    for (int i = 0; i < 17; ++i) rig.timer.Fire();  // a pass and the first slot of the next
    rig.timer.AdvanceTo(rig.timer.NextTickNs() - 1);
    // The hats of the first half measure of pass 2: eighths of a 428 ms beat (60000 / 140), a
    // half measure of 856 ms.
    std::vector<std::int64_t> hats;
    for (const TimedMsg& m : Timed(rig)) {
        if (m.status == 0x99 && m.note == 42 && m.velocity > 0) hats.push_back(m.dueNs);
    }
    // Seven measures of eight hats and the fill's six, then the first half of pass 2.
    constexpr std::size_t kFirst = 7 * 8 + 6;
    ASSERT_EQ(hats.size(), kFirst + 4);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(hats[kFirst + i] - hats[kFirst], static_cast<std::int64_t>(i) * 856'000'000 / 4);
    }

    PlaybackRig off;
    SetSmallTheme(off.engine.doc);
    StartPlayback(off.engine, false);
    const std::vector<std::int64_t> plain = Periods(off, 40);
    for (std::size_t i = 1; i < plain.size(); ++i) EXPECT_EQ(plain[i], 1000);
}

// The strikes (channels 1 and 2) of `ticks` ticks from the tick after `from` ticks on.
Stream StrikesOf(PlaybackRig& rig, int from, int ticks) {
    for (int i = 0; i < from; ++i) rig.timer.Fire();
    Stream strikes;
    for (const Msg& m : rig.Fire(ticks)) {
        if ((m.status == 0x90 || m.status == 0x91) && m.data2 > 0) strikes.push_back(m);
    }
    return strikes;
}

TEST(Ramp, AKeyMovePlaysEachPassInTheNextKeyAndReleasesWhatTheLastOneStruck) {
    for (const bool arpeggio : {false, true}) {
        for (const RampKeyMove move : {RampKeyMove::Fifth, RampKeyMove::Semitone}) {
            const int semitones = move == RampKeyMove::Fifth ? 7 : 1;
            SCOPED_TRACE(std::string(arpeggio ? "arpeggio " : "block ") + std::to_string(semitones));
            const int perPass = 4 * (arpeggio ? 8 : 1);
            const auto start = [&](PlaybackRig& rig, int key, bool ramp) {
                SetSmallTheme(rig.engine.doc);
                SlotText(rig.engine.doc, 3).set("O4/0");
                rig.engine.doc.key.set(std::to_string(key).c_str());
                SetLoopEnd(rig.engine, 3);
                if (ramp) SetRamp(rig.engine, 1, 0, 0, move);
                StartPlayback(rig.engine, arpeggio);
            };
            PlaybackRig rig;
            start(rig, 21, true);  // F minor
            for (int pass = 1; pass <= 3; ++pass) {
                SCOPED_TRACE("pass " + std::to_string(pass));
                // The ramp's pass in the key `pass` steps up, as that key plays on its own.
                PlaybackRig model;
                start(model, ShiftedKey(21, pass * semitones), false);
                const Stream expected = StrikesOf(model, 0, perPass);
                EXPECT_EQ(StrikesOf(rig, pass == 1 ? perPass : 0, perPass), expected);
                // Nothing of the pass before rings on: what sounds now was struck in this pass.
                for (const Msg& m : rig.Sounding()) {
                    EXPECT_NE(std::find_if(expected.begin(), expected.end(),
                                           [&](const Msg& e) {
                                               return e.status == m.status && e.data1 == m.data1;
                                           }),
                              expected.end())
                        << m << " rings on";
                }
                EXPECT_EQ(RampKeyShown(rig.engine), ShiftedKey(21, pass * semitones));
            }
            EXPECT_STREQ(rig.engine.doc.key.view().data(), "21");
            StopPlayback(rig.engine);
            EXPECT_EQ(RampKeyShown(rig.engine), std::nullopt);
            EXPECT_TRUE(rig.Sounding().empty());
        }
    }
    EXPECT_EQ(ShiftedKey(11, 7), 6);   // B major up a fifth: F sharp major
    EXPECT_EQ(ShiftedKey(23, 1), 12);  // G sharp minor up a semitone: A minor
}

TEST(Ramp, TheTempoOfAPassFollowsTheSettings) {
    const RampSettings ramp{2, 5, 130};
    const int expected[] = {120, 120, 125, 125, 130, 130, 130};
    for (int pass = 0; pass < 7; ++pass) EXPECT_EQ(RampTempoOfPass(ramp, 120, pass), expected[pass]);
    EXPECT_EQ(RampTempoOfPass(RampSettings{0, 5, 130}, 120, 9), 120);  // off
    EXPECT_EQ(RampTempoOfPass(ramp, 140, 9), 140);  // a theme above the limit stays as it is
}

}  // namespace
