/*
 * Checks how a theme's tempo and meter texts become playback timing and an arpeggio pattern.
 * StepPeriod reads the document and gives half a measure in milliseconds; ArpeggioStepPeriod
 * divides the whole measure, two such periods, by the pattern's steps. Either gives no value when
 * its input allows no period. BuildMeterPattern instead writes into the engine's pattern from the
 * engine's document, so those tests set the texts, call it and then read the pattern.
 */
#include "playback/meter.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "playback/engine.h"
#include "playback/manual_timer.h"

namespace {

// The defaults go in first, since they would otherwise overwrite the two texts under test. Both
// stay texts so that a case can pass malformed input.
ThemeDocument Theme(const char* bpm, const char* meter) {
    ThemeDocument doc;
    SetDocumentDefaults(doc);
    doc.bpm.set(bpm);
    doc.meter.set(meter);
    return doc;
}

// The step count is given by hand, so the period tests do not depend on BuildMeterPattern.
struct PeriodCase {
    const char* meter;
    int stepPeriod;
    int steps;
    int arpeggioStep;
};

TEST(StepPeriod, HalfAMeasureAtBpm120ForEveryMeter) {
    // At BPM 120 a beat is 60000 / 120 = 500 ms. Meter 8 has two beats in half a measure, 1000 ms,
    // and meter 5 has one and a half, 750 ms. An arpeggio step is twice the period over the steps,
    // rounded down: 2 x 1000 / 12 = 166.
    const PeriodCase cases[] = {
        {"0", 500, 8, 125},  {"1", 500, 4, 250},   {"2", 500, 12, 83}, {"3", 500, 6, 166},
        {"4", 750, 12, 125}, {"5", 750, 6, 250},   {"6", 750, 3, 500}, {"7", 750, 9, 166},
        {"8", 1000, 8, 250}, {"9", 1000, 12, 166},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.meter);
        EXPECT_EQ(StepPeriod(Theme("120", c.meter)), c.stepPeriod);
        EXPECT_EQ(ArpeggioStepPeriod(c.stepPeriod, c.steps), c.arpeggioStep);
    }
}

TEST(StepPeriod, TruncatesTheBeatBeforeScalingIt) {
    // 60000 / 90 is cut to 666, and one and a half times that is 999. Scaling before cutting would
    // give 1000.
    EXPECT_EQ(StepPeriod(Theme("90", "5")), 999);  // beat 666, not 1000
    EXPECT_EQ(ArpeggioStepPeriod(999, 6), 333);
    EXPECT_EQ(StepPeriod(Theme("1", "8")), 120000);
    EXPECT_EQ(StepPeriod(Theme("500", "2")), 120);
    EXPECT_EQ(ArpeggioStepPeriod(120, 12), 20);
    // The number is read past a leading space and a plus sign and ends at the first character that
    // is no digit, so this is BPM 120.
    EXPECT_EQ(StepPeriod(Theme(" +120abc", "8")), 1000);
}

TEST(StepPeriod, NoPeriodWithoutAPositiveBpmOrAKnownMeter) {
    // A text without digits reads as 0, so "abc" and the empty text fail as a BPM of 0 does.
    // Meters 10 and -1 lie just outside the known 0 to 9.
    const std::array<std::array<const char*, 2>, 6> cases = {{
        {"0", "8"},
        {"-120", "8"},
        {"abc", "8"},
        {"", "8"},
        {"120", "10"},
        {"120", "-1"},
    }};
    for (const auto& [bpm, meter] : cases) {
        EXPECT_EQ(StepPeriod(Theme(bpm, meter)), std::nullopt)
            << "bpm " << bpm << " meter " << meter;
    }
    // A meter text without digits reads as meter 0, which has a period.
    EXPECT_EQ(StepPeriod(Theme("120", "x")), 500);
}

TEST(StepPeriod, AVeryHighBpmCountsAsOneMillisecond) {
    // 60000 / 60001 is 0 in whole numbers, and the result is raised to 1 so that a valid tempo
    // never gives a zero period.
    EXPECT_EQ(StepPeriod(Theme("60001", "0")), 1);  // beat 0
    EXPECT_EQ(StepPeriod(Theme("2147483647", "8")), 1);
    EXPECT_EQ(StepPeriod(Theme("60001", "4")), 1);
    EXPECT_EQ(ArpeggioStepPeriod(1, 12), 1);
    // 2 x 5 / 12 is 0 as well, so the same lower limit holds for arpeggio steps.
    EXPECT_EQ(ArpeggioStepPeriod(5, 12), 1);
}

TEST(ArpeggioStepPeriod, NoPeriodWithoutStepsOrAStepPeriod) {
    EXPECT_EQ(ArpeggioStepPeriod(1000, 0), std::nullopt);
    EXPECT_EQ(ArpeggioStepPeriod(1000, -3), std::nullopt);
    EXPECT_EQ(ArpeggioStepPeriod(0, 8), std::nullopt);
    // Twice the period is 4000000000, beyond a 32-bit int, while the quotient fits again; the
    // doubling needs a wider type.
    EXPECT_EQ(ArpeggioStepPeriod(2000000000, 3), 1333333333);  // no overflow in 2 x period
}

// The timer is declared before the engine because members are built in that order and the engine
// is constructed from it.
struct Rig {
    ManualTimer timer;
    Engine engine{timer};
    Rig() { SetDocumentDefaults(engine.doc); }
};

// The three lists run in parallel, one entry per step, and their common length is the expected
// step count.
struct PatternCase {
    const char* meter;
    std::vector<int> voice;
    std::vector<int> velocity;  // at treble velocity 127
    std::vector<int> octave;
};

TEST(BuildMeterPattern, OnePatternPerMeterAtVelocity127) {
    // Meters that share a pattern share these lists. The velocities have three levels: the full
    // value, 20 less and 40 less.
    const std::vector<int> duple8Voice{0, 2, 0, 1, 0, 2, 1, 0};
    const std::vector<int> duple8Velocity{127, 127, 107, 87, 127, 107, 87, 107};
    const std::vector<int> duple8Octave{-12, -12, 0, 0, 12, 0, 0, 0};
    const std::vector<int> twelveVoice{0, 2, 0, 0, 2, 1, 0, 2, 0, 0, 2, 1};
    const std::vector<int> twelveVelocity{127, 127, 107, 127, 107, 87, 127, 127, 107, 127, 107, 87};
    const std::vector<int> twelveOctave{-12, -12, 0, 12, 0, 0, -12, -12, 0, 12, 0, 0};
    const std::vector<int> sixVoice{0, 2, 0, 0, 2, 1};
    const std::vector<int> sixVelocity{127, 127, 107, 127, 107, 87};
    const std::vector<int> sixOctave{-12, -12, 0, 12, 0, 0};
    const PatternCase cases[] = {
        {"0", duple8Voice, duple8Velocity, duple8Octave},
        {"1", {0, 2, 1, 0}, {127, 107, 87, 127}, {-12, -12, 0, 12}},
        {"2", twelveVoice, twelveVelocity, twelveOctave},
        {"3", sixVoice, sixVelocity, sixOctave},
        {"4", twelveVoice, twelveVelocity, twelveOctave},
        {"5", sixVoice, sixVelocity, sixOctave},
        {"6", {0, 1, 2}, {127, 107, 127}, {-12, 0, 0}},
        {"7",
         {0, 1, 2, 0, 1, 2, 0, 2, 1},
         {127, 127, 107, 127, 107, 87, 127, 87, 107},
         {-12, -12, -12, 0, 0, 0, 12, 0, 0}},
        {"8", duple8Voice, duple8Velocity, duple8Octave},
        {"9", twelveVoice, twelveVelocity, twelveOctave},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.meter);
        Rig rig;
        // Start from a longer pattern, so entries past the new step count must be cleared.
        rig.engine.doc.meter.set("9");
        BuildMeterPattern(rig.engine);
        rig.engine.doc.meter.set(c.meter);
        BuildMeterPattern(rig.engine);
        const MeterPattern& m = rig.engine.pattern;
        ASSERT_EQ(m.steps, static_cast<int>(c.voice.size()));
        std::vector<int> voice, velocity, octave;
        // The loop reads the whole table, not just the steps in use, so values left over from the
        // 12-step pattern show up.
        for (int k = 0; k < kMaxPatternSteps; ++k) {
            voice.push_back(m.voice[k]);
            velocity.push_back(m.velocity[k]);
            octave.push_back(m.octave[k]);
        }
        // Zeros fill the expected list to the table's full length. For meter 6 that demands three
        // real entries and zeros in all the rest.
        auto padded = [](std::vector<int> v) {
            v.resize(kMaxPatternSteps, 0);
            return v;
        };
        EXPECT_EQ(voice, padded(c.voice));
        EXPECT_EQ(velocity, padded(c.velocity));
        EXPECT_EQ(octave, padded(c.octave));
    }
}

TEST(BuildMeterPattern, VelocitiesBelowZeroAreZeroAndAboveTheMidiRangeAre127) {
    struct Case {
        const char* trebleVelocity;
        std::array<int, 8> velocity;  // "4 / 4"
    };
    // The 20 or 40 is taken off first and the limits applied after. From 30 that gives 30, 10 and
    // 0 (for -10); from 150 it gives 127, 127 (for 130) and 110, where limiting first would give
    // 107 and 87. The last two rows use extreme numbers: subtracting from the lowest int must not
    // wrap round to a loud note.
    const Case cases[] = {
        {"30", {30, 30, 10, 0, 30, 10, 0, 10}},
        {"0", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"-5", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"150", {127, 127, 127, 110, 127, 127, 110, 127}},
        {"999999999", {127, 127, 127, 127, 127, 127, 127, 127}},
        {"-2147483648", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.engine.doc.trebleVelocity.set(c.trebleVelocity);
        BuildMeterPattern(rig.engine);
        std::array<int, 8> velocity{};
        for (int k = 0; k < 8; ++k) velocity[k] = rig.engine.pattern.velocity[k];
        EXPECT_EQ(velocity, c.velocity) << c.trebleVelocity;
    }
}

TEST(BuildMeterPattern, AnUnknownMeterClearsThePatternAndKeepsTheStepCount) {
    for (const char* meter : {"10", "-1", "99"}) {
        Rig rig;
        // Meter 7 is built first because its 9 steps differ from the default meter's 8, so a count
        // of 9 afterwards can only be the one kept.
        rig.engine.doc.meter.set("7");
        BuildMeterPattern(rig.engine);
        rig.engine.doc.meter.set(meter);
        BuildMeterPattern(rig.engine);
        const MeterPattern& m = rig.engine.pattern;
        EXPECT_EQ(m.steps, 9) << meter;
        for (int k = 0; k < kMaxPatternSteps; ++k) {
            EXPECT_EQ(m.voice[k], 0) << meter << " step " << k;
            EXPECT_EQ(m.velocity[k], 0) << meter << " step " << k;
            EXPECT_EQ(m.octave[k], 0) << meter << " step " << k;
        }
    }
}

TEST(BuildMeterPattern, ReadsTheVelocityOnlyWhenItRuns) {
    Rig rig;
    BuildMeterPattern(rig.engine);
    rig.engine.doc.trebleVelocity.set("60");
    // The new text has no effect yet: the pattern holds the velocities of the last build, so a
    // changed velocity needs another call.
    EXPECT_EQ(rig.engine.pattern.velocity[0], 127);
    BuildMeterPattern(rig.engine);
    EXPECT_EQ(rig.engine.pattern.velocity[0], 60);
    // Step 3 is one of the softest, 40 below the full value: 60 - 40 = 20.
    EXPECT_EQ(rig.engine.pattern.velocity[3], 20);
}

}  // namespace
