// Hearing a proposal under its take: the chords on the preview channel slot by slot, the take's
// notes on the play-along channel at their own times, and nothing left sounding.
#include "playback/take_audition.h"

#include <gtest/gtest.h>

#include "midi/channels.h"
#include "playback/preview.h"
#include "playback_rig.h"
#include "synthetic_takes.h"

namespace {

const std::array<std::string, kSlotCount> kCadence = {
    "O1/0", "O1/0", "O1/0", "O1/0", "O4/0", "O4/0", "O4/0", "O4/0",
    "O5/0", "O5/0", "O5/0", "O5/0", "O1/0", "O1/0", "O1/0", "O1/0"};

Stream Strikes(const Stream& stream, int channel) {
    Stream out;
    for (const Msg& m : OnChannel(stream, channel)) {
        if ((m.status & 0xF0) == 0x90 && m.data2 > 0) out.push_back(m);
    }
    return out;
}

TEST(TakeAudition, ChordsSlotBySlotUnderTheTakesNotes) {
    PlaybackRig rig;
    TakeMelody melody;
    ASSERT_TRUE(TakeMelodyOf(CadenceTake(), melody));
    Audition audition = MakeAudition(melody, rig.engine.doc, rig.engine.frame, kCadence);
    // Slot by slot: at each slot's start its chord, as the previews strike it, and the first of
    // the slot's three melody notes (1 ms after the tick in the take).
    for (int p = 0; p < kSlotCount; ++p) {
        const double next = PlayAudition(rig.engine, audition, p * 500.0 + 5);
        ASSERT_GT(next, p * 500.0 + 5);
        const Stream sent = rig.Take();
        const PreviewChord chord = ChordPreviewNotes(rig.engine.doc, rig.engine.frame, kCadence[p]);
        const Stream chordStrikes = Strikes(sent, kPreviewChannel);
        ASSERT_EQ(chordStrikes.size(), static_cast<std::size_t>(chord.count)) << p;
        for (int i = 0; i < chord.count; ++i) EXPECT_EQ(chordStrikes[i].data1, chord.note[i]);
        const Stream melodyStrikes = Strikes(sent, kPlayAlongChannel);
        ASSERT_EQ(melodyStrikes.size(), 1u) << p;
        const int tonic[4] = {60, 65, 67, 60};
        EXPECT_EQ(melodyStrikes[0].data1, tonic[p / 4]) << p;
        EXPECT_EQ(melodyStrikes[0].data2, 90);
        PlayAudition(rig.engine, audition, p * 500.0 + 499);  // the rest of the slot
        rig.Take();
    }
    EXPECT_LT(PlayAudition(rig.engine, audition, 8000), 0);
    EXPECT_EQ(Strikes(rig.All(), kPlayAlongChannel).size(), 48u);
    EXPECT_EQ(rig.Sounding(), Stream{});
}

// Stopped halfway, the chord and the held notes are released, once.
TEST(TakeAudition, StoppingReleasesWhatSounds) {
    PlaybackRig rig;
    TakeMelody melody;
    ASSERT_TRUE(TakeMelodyOf(CadenceTake(), melody));
    Audition audition = MakeAudition(melody, rig.engine.doc, rig.engine.frame, kCadence);
    PlayAudition(rig.engine, audition, 2100);
    EXPECT_NE(rig.Sounding(), Stream{});
    StopAudition(rig.engine, audition);
    EXPECT_EQ(rig.Sounding(), Stream{});
    rig.Take();
    StopAudition(rig.engine, audition);
    EXPECT_LT(PlayAudition(rig.engine, audition, 3000), 0);
    EXPECT_EQ(rig.Take(), Stream{});
}

}  // namespace
