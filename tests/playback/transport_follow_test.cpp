// Following a transport by hand-made points: what each point changes, the ticks' frames on the
// master's bars when its meter differs from the theme's, and the place a relocation starts from.
#include "playback/transport_follow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr std::int64_t kBeat = 24000;  // frames a beat at 120 BPM

// Rolling at JACK's `frame`, the transport's frame `position` there, with a master's bars.
TransportPoint Rolling(std::int64_t frame, std::int64_t position, std::int64_t bar, double barBeat,
                       double beatsPerBar = 4, double bpm = 120) {
    TransportPoint p;
    p.rolling = true;
    p.frame = frame;
    p.position = position;
    p.sampleRate = kRate;
    p.bars = true;
    p.bar = bar;
    p.barBeat = barBeat;
    p.beatsPerBar = beatsPerBar;
    p.beatsPerMinute = bpm;
    return p;
}

}  // namespace

TEST(TransportFollow, EachPointSaysWhatChanged) {
    TransportFollow follow;
    TransportPoint stopped;
    stopped.sampleRate = kRate;
    TransportPoint plain = stopped;  // a transport without a timebase master: frames only
    plain.rolling = true;
    const struct {
        const char* what;
        TransportPoint point;
        bool playing;  // what the follower does about it: playing from the point on
        FollowChange change;
    } steps[] = {
        {"stopped", stopped, false, FollowChange::None},
        {"rolls", Rolling(1000, 0, 1, 0), true, FollowChange::Start},
        {"rolls on", Rolling(1000 + kBeat, kBeat, 1, 1), true, FollowChange::None},
        {"bars a tick off", Rolling(1000 + 2 * kBeat, 2 * kBeat, 1, 2 - 1.0 / 1920), true,
         FollowChange::None},
        {"relocated to bar 5", Rolling(1000 + 3 * kBeat, 16 * kBeat, 5, 0), true,
         FollowChange::Jump},
        {"a new tempo", Rolling(1000 + 4 * kBeat, 17 * kBeat, 5, 1, 4, 140), true,
         FollowChange::Tempo},
        {"a new meter", Rolling(1000 + 5 * kBeat, 18 * kBeat, 5, 2, 3, 140), true,
         FollowChange::Jump},
        {"stops", stopped, false, FollowChange::Stop},
        {"still stopped", stopped, false, FollowChange::None},
        {"frames without bars roll", plain, true, FollowChange::Start},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(TakeTransportPoint(follow, step.point, 120), step.change);
        follow.playing = step.playing;
    }
    // Without bars, the frames count in the theme's tempo and meter from frame 0: 2.5 bars in.
    plain.frame = 5000;
    plain.position = 10 * kBeat;
    EXPECT_EQ(TakeTransportPoint(follow, plain, 120), FollowChange::Jump);
    EXPECT_EQ(follow.transport.anchorBar, 2);
    EXPECT_DOUBLE_EQ(follow.transport.anchorBarBeat, 2);
}

// The theme's 4/4 in block chords (two ticks a bar, two beats apart) on the master's bar lines:
// a 3/4 bar cuts its second half short, a 6/4 bar rests after it until the next bar line.
TEST(TransportFollow, TheThemesBeatsStartAtEachOfTheMastersBarLines) {
    const struct {
        double masterBeats;
        std::vector<std::int64_t> frames;  // of the first ticks, from bar 1 at frame 0
    } cases[] = {
        {4, {0, 2 * kBeat, 4 * kBeat, 6 * kBeat, 8 * kBeat}},
        {3, {0, 2 * kBeat, 3 * kBeat, 5 * kBeat, 6 * kBeat}},
        {6, {0, 2 * kBeat, 6 * kBeat, 8 * kBeat, 12 * kBeat}},
        {2, {0, 2 * kBeat, 4 * kBeat, 6 * kBeat, 8 * kBeat}},  // each half on a bar line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.masterBeats);
        TransportFollow follow;
        follow.ticksPerBar = 2;
        follow.ownBeatsPerBar = 4;
        TakeTransportPoint(follow, Rolling(0, 0, 1, 0, c.masterBeats), 120);
        BarTick tick = FirstFollowedTick(follow);
        std::vector<std::int64_t> frames;
        for (std::size_t k = 0; k < c.frames.size(); ++k) {
            frames.push_back(FollowedTickFrame(follow, tick));
            tick = NextFollowedTick(follow, tick);
        }
        EXPECT_EQ(frames, c.frames);
    }
}

// A relocation starts from the tick at the place (or begun a moment before it), or, further
// inside a tick, from the next one; bar 5
// is the loop's fifth measure in block chords and its fifth slot in arpeggios.
TEST(TransportFollow, ARelocationGoesOnFromTheNextTickOfTheNewPlace) {
    const struct {
        bool arpeggio;
        double barBeat;
        BarTick first;
        int slot;
    } cases[] = {
        {false, 0, {4, 0}, 8},   {false, 0.05, {4, 0}, 8}, {false, 1, {4, 1}, 9},
        {false, 2, {4, 1}, 9},
        {false, 2.5, {5, 0}, 10}, {false, 3.99, {5, 0}, 10}, {true, 0, {4, 0}, 4},
        {true, 0.25, {4, 1}, 4},  {true, 3.5, {4, 7}, 4},   {true, 3.75, {5, 0}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arpeggio << " " << c.barBeat);
        TransportFollow follow;
        follow.arpeggio = c.arpeggio;
        follow.ticksPerBar = c.arpeggio ? 8 : 2;
        TakeTransportPoint(follow, Rolling(96000, 0, 5, c.barBeat), 120);
        const BarTick first = FirstFollowedTick(follow);
        EXPECT_EQ(first.bar, c.first.bar);
        EXPECT_EQ(first.index, c.first.index);
        EXPECT_EQ(PlaceInLoop(first, c.arpeggio, follow.ticksPerBar).slot, c.slot);
        EXPECT_GE(FollowedTickFrame(follow, first), 96000 - 0.05 * kRate);
    }
}
