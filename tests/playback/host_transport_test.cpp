// Where the host's positions put the loop: jumps told from a host's rounding, the place a
// position names, and the slots of the host's bars.
#include <gtest/gtest.h>

#include <vector>

#include "playback/host_transport.h"

namespace {

// 120 BPM at 48 kHz: 24000 frames a beat, four beats a bar, rolling from bar 0 at frame 0.
HostTransport Rolling120() {
    HostTransport transport;
    transport.sampleRate = 48000;
    HostPosition start;
    start.speed = 1;
    start.beatsPerMinute = 120;
    start.beatsPerBar = 4;
    start.bar = 0;
    start.barBeat = 0;
    // The first position taken becomes the place that later positions are counted on from, so each
    // test starts from bar 0, beat 0 at frame 0.
    TakePosition(transport, 0, start);
    return transport;
}

// Gives only a bar and a beat in it. Speed, tempo and meter are not set here, so the cases rely on
// those of Rolling120() staying in force.
HostPosition At(std::optional<std::int64_t> bar, std::optional<double> barBeat) {
    HostPosition p;
    p.bar = bar;
    p.barBeat = barBeat;
    return p;
}

TEST(HostTransport, APositionIsAJumpOnlyBeyondTheHostsRounding) {
    struct Case {
        const char* what;
        std::int64_t frame;
        HostPosition position;
        bool jump;
    };
    HostPosition beatOnly;
    beatOnly.beat = 10.0;  // bar 2, beat 2: where counting got to at frame 240000
    HostPosition otherMeter = At(2, 2.0);
    otherMeter.beatsPerBar = 3;
    HostPosition faster = At(2, 2.0);
    faster.beatsPerMinute = 150;
    // One frame is 1/24000 of a beat here, so the tolerance must lie between 1.5 and 3 frames.
    // Frame 192000 is beat 8, the start of bar 2; a host may name it as the very end of bar 1, so
    // places have to be compared across the bar line and not bar number by bar number.
    const std::vector<Case> cases = {
        {"where counting got to", 240000, At(2, 2.0), false},
        {"a frame and a half off", 240000, At(2, 2.0 + 1.5 / 24000), false},
        {"three frames off", 240000, At(2, 2.0 + 3.0 / 24000), true},
        {"a bar back", 240000, At(1, 2.0), true},
        {"the bar line from the other side", 192000, At(1, 4.0 - 0.5 / 24000), false},
        {"beats since the start, no bar", 240000, beatOnly, false},
        {"another meter", 240000, otherMeter, true},
        {"a new tempo at the same place", 240000, faster, false},
        {"nothing but the time", 240000, HostPosition{}, false},
    };
    for (const Case& c : cases) {
        // A fresh transport for each case, because taking a position changes what the next one is
        // measured against.
        HostTransport transport = Rolling120();
        EXPECT_EQ(TakePosition(transport, c.frame, c.position), c.jump) << c.what;
    }
}

TEST(HostTransport, TheAnchorNamesTheTickThatHoldsIt) {
    struct Case {
        std::int64_t bar;
        double barBeat;
        int ticksPerBar;
        BarTick tick;
        // True when the anchor lies past the start of its tick, false when it falls on the start
        // within rounding.
        bool inside;
    };
    // With 2 ticks a bar each lasts two beats, so beat 1.9 is still in tick 0. With 8 each lasts
    // half a beat: 3.99 / 0.5 = 7.98, which is tick 7.
    const std::vector<Case> cases = {
        {3, 0.0, 2, {3, 0}, false},
        {3, 2.0 - 0.4 / 24000, 2, {3, 1}, false},  // within half a frame of the second half
        {3, 1.9, 2, {3, 0}, true},
        {3, 3.99, 8, {3, 7}, true},
        {3, 4.0 - 0.1 / 24000, 8, {4, 0}, false},  // the next bar's first step
        {-1, 1.0, 2, {-1, 0}, true},               // a count-in before bar 0
    };
    for (const Case& c : cases) {
        HostTransport transport = Rolling120();
        TakePosition(transport, 1000, At(c.bar, c.barBeat));
        bool inside = false;
        const BarTick tick = TickAtAnchor(transport, c.ticksPerBar, inside);
        EXPECT_EQ(tick.bar, c.tick.bar) << c.bar << " " << c.barBeat;
        EXPECT_EQ(tick.index, c.tick.index) << c.bar << " " << c.barBeat;
        EXPECT_EQ(inside, c.inside) << c.bar << " " << c.barBeat;
    }
}

TEST(HostTransport, TheLoopsMeasureIsTheHostsBarModuloItsLength) {
    struct Case {
        BarTick tick;
        bool arpeggio;
        int steps;
        LoopPlace place;
    };
    // Block chords take two slots a bar: bar 9, tick 0 is 9 * 2 + 0 = 18, slot 2 of 16. The
    // arpeggio takes one slot a bar: bar 17 is slot 1, and step 5 of 8 is tick 1 * 8 + 5 = 13 of
    // the pass. Bars before 0 wrap to the loop's end, so -1 * 2 + 1 = -1 gives slot 15.
    const std::vector<Case> cases = {
        {{0, 1}, false, 8, {1, 0, 1}},    {{9, 0}, false, 8, {2, 0, 2}},
        {{-1, 1}, false, 8, {15, 0, 15}}, {{17, 5}, true, 8, {1, 5, 13}},
        {{15, 11}, true, 12, {15, 11, 191}},
    };
    for (const Case& c : cases) {
        const LoopPlace place = PlaceInLoop(c.tick, c.arpeggio, c.steps);
        EXPECT_EQ(place.slot, c.place.slot) << c.tick.bar;
        EXPECT_EQ(place.step, c.place.step) << c.tick.bar;
        EXPECT_EQ(place.tickInPass, c.place.tickInPass) << c.tick.bar;
    }
}

}  // namespace
