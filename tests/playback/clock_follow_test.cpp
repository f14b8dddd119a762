// Following a MIDI clock on the hand-fired timer's virtual clock, with the clock's bytes fed at
// known times: the strikes land on the clocks they are due at (to the timer's millisecond) at
// every tempo in both modes, with jitter and through a tempo change (within two bars); the tempo cell's figure is
// the clock's, in the meter's own beats; the theme stays as it was; and a clock that stops for
// more than a beat stops playback with nothing left sounding.
#include "playback/clock_follow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "document/meters.h"
#include "midi/clock_in.h"
#include "playback/control.h"
#include "playback/ramp.h"
#include "playback_rig.h"
#include "theme_fixtures.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

struct FollowRig : PlaybackRig {
    ClockIn clockIn;
    std::vector<double> clockNs;  // when each clock since the Start was sent

    FollowRig() {
        SetSmallTheme(engine.doc);
        for (int slot = 3; slot < kSlotCount; ++slot) SlotText(engine.doc, slot).set("O1/0");
        engine.clockIn = &clockIn;
        SetSyncSource(engine, SyncSource::Clock);
    }
    ~FollowRig() {
        StopPlayback(engine);
        engine.clockIn = nullptr;
    }
    // The window's look after each byte, as the clock input's wake-up makes it.
    void Byte(std::uint8_t byte, std::int64_t atNs, bool arpeggio) {
        timer.AdvanceTo(atNs);
        ClockInFeed(clockIn, byte, atNs);
        FollowClockTransport(engine, arpeggio, atNs);
    }
    // A Start, then `clocks` clocks from `fromNs` at `bpm` (quarter notes), each up to `jitterNs`
    // late, with the ticks that fall between them.
    std::int64_t Run(double bpm, int clocks, std::int64_t fromNs, double jitterNs, bool arpeggio,
                     bool start, unsigned seed = 1) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> late(0, jitterNs);
        const double period = 60e9 / (24 * bpm);
        if (start) Byte(0xFA, fromNs, arpeggio);
        double sent = static_cast<double>(fromNs);
        for (int k = 0; k < clocks; ++k, sent += period) {
            const auto at = static_cast<std::int64_t>(sent + late(random));
            while (timer.armed() && timer.NextTickNs() <= at) timer.Fire();
            clockNs.push_back(sent);
            Byte(0xF8, at, arpeggio);
        }
        return static_cast<std::int64_t>(sent);
    }
    // The bass strikes' due times (block chords strike it each tick), or the treble's first
    // voice of each step for arpeggios: one message a tick either way.
    std::vector<std::int64_t> TickTimes(bool arpeggio) {
        std::vector<std::int64_t> out;
        std::int64_t last = -1;
        for (const TimedMsg& m : Timed(*this)) {
            const bool part = arpeggio ? m.status == 0x90 : m.status == 0x91;
            if (!part || m.velocity == 0 || m.dueNs == last) continue;
            out.push_back(m.dueNs);
            last = m.dueNs;
        }
        return out;
    }
};

TEST(ClockFollow, EachTickLandsOnItsClockAtEveryTempoInBothModes) {
    struct Case {
        double bpm;
        double jitterMs;
    };
    const Case cases[] = {{60, 0}, {120, 0}, {120, 2}, {174, 1}, {240, 1}, {300, 0.5}};
    for (const bool arpeggio : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.bpm) + " BPM, jitter " + std::to_string(c.jitterMs) +
                         (arpeggio ? " ms, arpeggio" : " ms, block"));
            FollowRig rig;
            rig.Run(c.bpm, 24 * 4 * 8, 10 * kMs, c.jitterMs * kMs, arpeggio, true);
            const std::vector<std::int64_t> ticks = rig.TickTimes(arpeggio);
            const int clocksPerTick = arpeggio ? 12 : 48;
            ASSERT_GT(ticks.size(), 8u);
            // The first comes a clock late (its period is known from the second), the next ones
            // while the loop locks; from the third bar on each is on its clock.
            for (std::size_t k = 0; k < ticks.size(); ++k) {
                const std::size_t clock = k * clocksPerTick;
                if (clock < 2 * 96 || clock >= rig.clockNs.size()) continue;
                EXPECT_NEAR(ticks[k] / 1e6, rig.clockNs[clock] / 1e6 + c.jitterMs / 2, 1.0)
                    << "tick " << k;
            }
            ASSERT_TRUE(RampTempoShown(rig.engine).has_value());
            EXPECT_NEAR(*RampTempoShown(rig.engine), c.bpm, 0.5);
            EXPECT_EQ(rig.engine.doc.bpm.view(), "120");  // the theme's own stays
        }
    }
}

TEST(ClockFollow, ATempoChangeIsFollowedWithinTwoBars) {
    FollowRig rig;
    const std::int64_t changeNs = rig.Run(200, 24 * 4 * 4, 10 * kMs, 0, false, true);
    const std::size_t changeClock = rig.clockNs.size();
    rig.Run(150, 24 * 4 * 4, changeNs, 0, false, false);
    const std::vector<std::int64_t> ticks = rig.TickTimes(false);
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        const std::size_t clock = k * 48;
        if (clock < 2 * 96 || (clock >= changeClock && clock < changeClock + 2 * 96) ||
            clock >= rig.clockNs.size())
            continue;
        EXPECT_NEAR(ticks[k] / 1e6, rig.clockNs[clock] / 1e6, 1.0) << "tick " << k;
    }
    EXPECT_EQ(RampTempoShown(rig.engine), 150);
}

TEST(ClockFollow, TheCellCountsTheMetersOwnBeats) {
    // 6 / 8 counts dotted quarters: 120 quarter notes a minute are 80 of them; 2 / 2 counts halves.
    const std::pair<const char*, int> meters[] = {{"3", 80}, {"0", 60}, {"8", 120}};
    for (const auto& [meter, shown] : meters) {
        FollowRig rig;
        rig.engine.doc.meter.set(meter);
        rig.Run(120, 24 * 8, 10 * kMs, 0, false, true);
        EXPECT_EQ(RampTempoShown(rig.engine), shown) << MeterAt(std::stoi(meter))->text;
    }
}

TEST(ClockFollow, StopAndAClockThatStopsEndPlaybackWithNothingSounding) {
    FollowRig rig;
    std::int64_t endNs = rig.Run(120, 24 * 6, 10 * kMs, 0, false, true);
    ASSERT_EQ(rig.engine.playback.playing, 1);
    rig.Byte(0xFC, endNs, false);
    EXPECT_EQ(rig.engine.playback.playing, 0);
    EXPECT_EQ(rig.Sounding(), Stream{});

    // Started again; then the clock goes silent. A beat is 500 ms: not before, soon after.
    endNs = rig.Run(120, 24 * 6, endNs + 100 * kMs, 0, true, true);
    ASSERT_EQ(rig.engine.playback.playing, 1);
    const auto look = [&rig](std::int64_t atNs) {
        while (rig.timer.armed() && rig.timer.NextTickNs() <= atNs) rig.timer.Fire();
        rig.timer.AdvanceTo(atNs);
        FollowClockTransport(rig.engine, true, atNs);
    };
    look(endNs + 400 * kMs);
    EXPECT_EQ(rig.engine.playback.playing, 1);
    look(endNs + 560 * kMs);
    EXPECT_EQ(rig.engine.playback.playing, 0);
    EXPECT_EQ(rig.Sounding(), Stream{});
    // Clocks coming back without a Start do not start it.
    rig.Run(120, 24, endNs + 600 * kMs, 0, true, false);
    EXPECT_EQ(rig.engine.playback.playing, 0);
}

}  // namespace
