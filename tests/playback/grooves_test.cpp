// The drum grooves: the file installed with the program holds at least two grooves for every meter,
// each filling exactly one measure of its grid with General MIDI drums and a fill; the reader
// refuses what breaks those rules, naming the line.
#include "playback/grooves.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "document/meters.h"

namespace {

// Checks the groove reader from two sides: the installed data file must meet the rules playback
// relies on, and short texts written in the tests show how characters become hits and which
// mistakes are refused. Shipped loads the real file through LoadGrooveFile, while the other tests
// hand text straight to ParseGrooves. A failed load is reported with the reader's own message, and
// the library is returned either way, so the tests that use it still run.
GrooveLibrary Shipped() {
    GrooveLibrary library;
    std::string error;
    EXPECT_TRUE(LoadGrooveFile(SORVANTA_SOURCE_DIR "/data/grooves.txt", library, error)) << error;
    return library;
}

TEST(Grooves, TheShippedFileHoldsTwoOrMoreGroovesForEveryMeterEachOneMeasureOfDrums) {
    const GrooveLibrary library = Shipped();
    int perMeter[kMeterCount] = {};
    std::set<std::string> names;
    for (const Groove& groove : library.grooves) {
        SCOPED_TRACE(groove.name);
        // FindGroove looks a groove up by name, so two with the same name could not be told apart.
        EXPECT_TRUE(names.insert(groove.name).second);
        // Has to stop the test on failure: the meter is used as an index into perMeter and
        // MeterAt's result is dereferenced below.
        ASSERT_NE(MeterAt(groove.meter), nullptr);
        ++perMeter[groove.meter];
        // One measure: two steps an eighth, or three a beat.
        const Meter& meter = *MeterAt(groove.meter);
        // For 3/4 this is 3 * 8 / 4 = 6 eighths, so a sixteenth grid has 12 steps. The other grid
        // has three steps to a beat, so four beats make 12.
        const int eighths = meter.numerator * 8 / meter.denominator;
        EXPECT_EQ(groove.steps, groove.grid == GrooveGrid::Sixteenths
                                    ? 2 * eighths
                                    : 3 * meter.beatsPerMeasure);
        EXPECT_LE(groove.steps, kMaxGrooveSteps);
        for (const DrumMeasure* measure : {&groove.measure, &groove.fill}) {
            // An empty measure must end the test, because hits[0] is read after this loop.
            ASSERT_GT(measure->hitCount, 0);
            int lastStep = 0;
            for (int h = 0; h < measure->hitCount; ++h) {
                const DrumHit& hit = measure->hits[h];
                EXPECT_LT(hit.step, groove.steps);
                // Equal steps are allowed, since several drums may strike together; only going
                // back is wrong.
                EXPECT_GE(hit.step, lastStep);  // earliest first
                lastStep = hit.step;
                // General MIDI assigns percussion sounds to the notes 35 to 81.
                EXPECT_GE(hit.note, 35);
                EXPECT_LE(hit.note, 81);
                // A strike with velocity 0 would count as a release in MIDI, so 1 is the lowest
                // usable value.
                EXPECT_GE(hit.velocity, 1);
                EXPECT_LE(hit.velocity, 127);
            }
        }
        // The measure starts on its first step, so each bar line is heard.
        EXPECT_EQ(groove.measure.hits[0].step, 0);
    }
    for (int m = 0; m < kMeterCount; ++m) EXPECT_GE(perMeter[m], 2) << MeterAt(m)->text;
    // Meters are numbered from 0 in their table, where 5 is 3/4.
    EXPECT_EQ(library.grooves[FindGroove(library, "waltz")].meter, 5);
    EXPECT_EQ(FindGroove(library, "no-such"), -1);
}

// The bar signs only group the characters and take up no step, so the 9 in "..1.|..9." is step 6.
// Digits 1, 5 and 9 give velocities 7, 67 and 127, which is 15 times the digit less 8. The text
// lists drum 42 before 36, yet the hits come out sorted by step.
TEST(Grooves, AHitsVelocityAndStepComeFromItsCharacter) {
    GrooveLibrary library;
    std::string error;
    ASSERT_TRUE(ParseGrooves("groove a\nmeter 2 / 4\nkind plain\ngrid sixteenths\n"
                             "42 ..1.|..9.\n36 9...|5...\nfill\n38 ....|..99\n",
                             library, error))
        << error;
    ASSERT_EQ(library.grooves.size(), 1u);
    const DrumMeasure& m = library.grooves[0].measure;
    // The lambda below reads hits 0 to 3, so a shorter measure must end the test first.
    ASSERT_EQ(m.hitCount, 4);
    const auto hit = [&](int h) {
        return std::to_string(m.hits[h].step) + ":" + std::to_string(m.hits[h].note) + ":" +
               std::to_string(m.hits[h].velocity);
    };
    EXPECT_EQ(hit(0) + " " + hit(1) + " " + hit(2) + " " + hit(3),
              "0:36:127 2:42:7 4:36:67 6:42:127");
    EXPECT_EQ(library.grooves[0].fill.hitCount, 2);
}

TEST(Grooves, TheReaderRefusesWhatBreaksTheRulesNamingTheLine) {
    const std::string head = "groove a\nmeter 3 / 4\nkind plain\ngrid sixteenths\n";
    const std::string fill = "fill\n38 9...|....|....\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {head + "36 9...|....|...\n" + fill, "line 5: the line has 11 steps; one measure of 3 / 4"},
        {head + "36 9...|....|.....\n" + fill, "line 5: the line has 13 steps"},
        {head + "34 9...|....|....\n" + fill, "line 5: note 34 is not on the General MIDI"},
        {head + "82 9...|....|....\n" + fill, "line 5: note 82 is not on the General MIDI"},
        {head + "36 9..x|....|....\n" + fill, "line 5: a step is '.' or a digit 1 to 9, not 'x'"},
        {head + "36 9...|....|....\n", "needs drums in its measure and in its fill"},
        {"groove a\nmeter 5 / 4\n", "line 2: '5 / 4' is not a meter"},
        {"groove a\nmeter 3 / 4\ngrid quintuplets\n", "line 3: the grid is sixteenths or"},
        {"meter 3 / 4\n", "line 1: 'meter 3 / 4' before the first groove"},
        {head + "36 9...|....|....\n" + fill + "groove a\n", "line 8: groove 'a' is named twice"},
        {head + "36 9...|....|....\nmeter 4 / 4\n", "line 6: 'meter' after the drums"},
        {"groove a\nmeter 3 / 4\ngrid sixteenths\n36 9...|....|....\n" + fill,
         "groove 'a' has no kind"},
        {"# nothing\n", "no groove"},
    };
    // The cases sit just beyond the limits: 11 and 13 steps where 3/4 in sixteenths needs 12, and
    // notes 34 and 82 around the range 35 to 81.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GrooveLibrary library;
        std::string error;
        EXPECT_FALSE(ParseGrooves(c.text, library, error));
        // Only a part of the message is compared, so its wording may go on after the text given
        // here.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A refusal leaves no groove behind, even in the case where a complete one was read before
        // the faulty line.
        EXPECT_TRUE(library.grooves.empty());
    }
}

}  // namespace
