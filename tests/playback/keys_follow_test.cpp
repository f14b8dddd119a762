// The keys that follow the chord, from the input's bytes to the stream and the take: a strike
// sounds the slot's note, its release ends that note after a chord change too, the take keeps both
// ways, and with the option off everything is as it was.
#include "playback/keys_follow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "midi/play_along_in.h"
#include "playback/control.h"
#include "playback/play_along.h"
#include "playback/ramp.h"
#include "playback/take_export.h"
#include "playback/takes.h"
#include "playback_rig.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

using Bytes = std::vector<std::uint8_t>;

struct Session {
    Stream stream;
    Take take;
};

// C, G7, A minor, F: three ticks of block chords, keys struck and let go over the changes (a
// note-off and a note-on of velocity 0 alike), then Stop with one key still held.
Session Play(bool follow, bool engineSink = true) {
    PlaybackRig rig;
    Engine& engine = rig.engine;
    const char* codes[] = {"O1/0", "O57/0", "O6/0", "O4/0"};
    for (int p = 0; p < 4; ++p) SlotText(engine.doc, p).set(codes[p]);
    auto takes = std::make_unique<Takes>();
    engine.takes = takes.get();
    SetKeysFollow(engine, follow);
    const PlayAlongSink sink =
        engineSink ? EnginePlayAlongSink(engine) : PlayAlongSink{&engine.midi};
    MidiInParser parser;
    const auto keys = [&](std::initializer_list<Bytes> messages) {
        std::int64_t at = rig.timer.nowNs() + 100 * kMs;
        for (const Bytes& m : messages) {
            PlayAlongDeliver(sink, parser, m.data(), m.size(), at);
            at += kMs;
        }
    };
    // Play begins the take on the monotonic clock: the hand-driven timer's clock starts there.
    rig.timer.AdvanceTo(MonotonicNowNs());
    StartPlayback(engine, false);
    keys({{0x90, 64, 100}, {0x80, 64, 0}});  // before the first tick: as struck
    rig.timer.Fire();                        // C major
    keys({{0x90, 62, 100}, {0x90, 61, 90}});
    rig.timer.Fire();  // G7
    keys({{0x80, 62, 0}, {0x90, 62, 80}, {0x90, 60, 70}});
    rig.timer.Fire();  // A minor
    keys({{0x90, 60, 0}, {0x80, 62, 0}, {0x81, 61, 0}, {0x90, 67, 90}});
    EndTake(*takes, rig.timer.nowNs() + 200 * kMs);  // the take ends on the timer's clock
    StopPlayback(engine);
    engine.takes = nullptr;
    return {rig.All(), takes->kept.back()};
}

Stream Keys(const Stream& stream) {
    return OnChannel(stream, 3);
}

// The third track of a take's .mid, the melody: the program change of Play (the first track's
// and the second's) falls on the real clock, the rest on the timer's.
std::vector<std::uint8_t> Melody(const std::vector<std::uint8_t>& file) {
    std::size_t at = 14;  // after the header chunk
    for (int track = 0; at + 8 <= file.size(); ++track) {
        const std::size_t length = std::size_t{file[at + 4]} << 24 |
                                   std::size_t{file[at + 5]} << 16 |
                                   std::size_t{file[at + 6]} << 8 | file[at + 7];
        if (track == 2) return {file.begin() + at + 8, file.begin() + at + 8 + length};
        at += 8 + length;
    }
    return {};
}

TEST(KeysFollow, AStrikeSoundsTheSlotsNoteAndItsReleaseEndsItAfterAChordChange) {
    const Stream expected = {
        {0x92, 64, 100}, {0x92, 64, 0},                   // nothing sounds yet
        {0x92, 64, 100}, {0x92, 61, 90},                  // over C: D plays E, C sharp itself
        {0x92, 64, 0},   {0x92, 65, 80}, {0x92, 62, 70},  // over G7: D plays F, C plays D
        {0x92, 62, 0},   {0x92, 65, 0},  {0x92, 61, 0},   // the releases of what they struck
        {0x92, 65, 90},                                   // over A minor: G plays F
        {0x92, 65, 0},                                    // Stop ends what G sounded
    };
    const Session on = Play(true);
    EXPECT_EQ(Keys(on.stream), expected);
    EXPECT_EQ(StillSounding(on.stream), Stream{});
}

TEST(KeysFollow, OffTheStreamIsAsStruckAndAsWithoutTheOption) {
    const Session off = Play(false);
    EXPECT_EQ(Keys(off.stream), (Stream{{0x92, 64, 100},
                                        {0x92, 64, 0},
                                        {0x92, 62, 100},
                                        {0x92, 61, 90},
                                        {0x92, 62, 0},
                                        {0x92, 62, 80},
                                        {0x92, 60, 70},
                                        {0x92, 60, 0},
                                        {0x92, 62, 0},
                                        {0x92, 61, 0},
                                        {0x92, 67, 90},
                                        {0x92, 67, 0}}));
    // The whole stream, the chords' too, as an input that knows nothing of the option sends it.
    EXPECT_EQ(off.stream, Play(false, false).stream);
    const Session on = Play(true);
    EXPECT_NE(on.stream, off.stream);
    // Only what the keys sounded differs: the chords are the same.
    EXPECT_EQ(OnChannel(on.stream, 1), OnChannel(off.stream, 1));
    EXPECT_EQ(OnChannel(on.stream, 2), OnChannel(off.stream, 2));
}

TEST(KeysFollow, TheTakeIsExportedAsSoundedOrAsStruck) {
    const Session on = Play(true);
    const Session off = Play(false);
    std::vector<std::uint8_t> onSounded, onStruck, offSounded, offStruck;
    ASSERT_EQ(TakeMidiBytes(on.take, onSounded), TakeExportResult::Written);
    ASSERT_EQ(TakeMidiBytes(on.take, onStruck, TakeKeys::Struck), TakeExportResult::Written);
    ASSERT_EQ(TakeMidiBytes(off.take, offSounded), TakeExportResult::Written);
    ASSERT_EQ(TakeMidiBytes(off.take, offStruck, TakeKeys::Struck), TakeExportResult::Written);
    // The keys as struck are the take the same playing makes with the option off, byte for byte;
    // and with it off both exports are one file.
    EXPECT_EQ(Melody(onStruck), Melody(offSounded));
    EXPECT_EQ(offStruck, offSounded);
    EXPECT_NE(Melody(onSounded), Melody(offSounded));
    EXPECT_FALSE(Melody(offSounded).empty());
    // The take with the option off holds no struck keys of its own.
    for (const TakeEvent& e : off.take.events) EXPECT_NE(e.source, TakeSource::Struck);
    int struck = 0;
    for (const TakeEvent& e : on.take.events) struck += e.source == TakeSource::Struck ? 1 : 0;
    EXPECT_EQ(struck, 7);  // D struck and let go twice, C struck and let go, G struck
}

// The ramp moves the key a fifth after each pass: the keys follow the chord it plays.
TEST(KeysFollow, TheKeysFollowTheKeyTheRampPlays) {
    PlaybackRig rig;
    Engine& engine = rig.engine;
    SlotText(engine.doc, 0).set("O1/0");
    SetKeysFollow(engine, true);
    SetRamp(engine, 1, 0, 0, RampKeyMove::Fifth);
    StartPlayback(engine, false);
    for (int tick = 0; tick < kSlotCount; ++tick) rig.timer.Fire();  // the first pass, in C
    EXPECT_EQ(KeysFollowNote(engine, 62), 64);
    rig.timer.Fire();  // the second pass starts in G: G B D
    ASSERT_EQ(RampKeyShown(engine), 7);
    EXPECT_EQ(KeysFollowNote(engine, 60), 62);
    EXPECT_EQ(KeysFollowNote(engine, 62), 67);
    StopPlayback(engine);
    EXPECT_EQ(KeysFollowNote(engine, 62), 62);  // nothing plays: as struck
}

}  // namespace
