#include "harmony/voicing.h"

#include <gtest/gtest.h>

#include "harmony/pitch_frame.h"
#include "harmony/resolve.h"
#include "harmony_rig.h"

namespace {

struct VoicingCase {
    int key;
    int rangeNote;
    const char* code;
    Three voiced;
};

TEST(VoiceProgression, VoicesResolvedChordsAscendingFromTheirLowestVoice) {
    const VoicingCase cases[] = {
        {0, 60, "O1/0", {60, 64, 67}},   {0, 60, "O5/1", {67, 71, 74}},
        {0, 60, "O57/0", {65, 71, 74}},  // the seventh is the lowest voice, the root left out
        {0, 60, "D57/1", {60, 66, 69}},  {0, 60, "R57/0", {62, 68, 71}},
        {0, 60, "P4/0", {65, 68, 72}},   {0, 60, "DR5/0", {71, 75, 78}},
        {0, 60, "S47/2", {69, 74, 77}},  {0, 60, "0", {0, 0, 0}},
        {0, 60, "O17/0", {71, 76, 79}},  {0, 60, "D5/0", {62, 66, 69}},
        {0, 60, "D57/0", {60, 66, 69}},  {12, 60, "O1/0", {69, 72, 76}},
        {12, 60, "O17/0", {68, 72, 76}}, {0, 69, "O5/0", {79, 83, 86}},
        {0, 69, "O57/0", {77, 83, 86}},  {1, 69, "D1/0", {80, 84, 87}},
        {0, 12, "O17/0", {23, 28, 31}},  {0, 107, "O6/0", {117, 120, 124}},
    };
    for (const VoicingCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key " << c.key << " range " << c.rangeNote << " " << c.code);
        HarmonyRig rig;
        SetDocumentDefaults(rig.doc);
        WriteNumber(rig.doc.key, c.key);
        rig.doc.secondHalves[3].set(c.code);  // position 7
        SetPitchFrame(rig.frame, c.rangeNote);
        ResolveProgression(rig.resolved, rig.tables, rig.frame, rig.doc);
        VoiceProgression(rig.voiced, rig.resolved);
        EXPECT_EQ(Notes(rig.voiced[7]), c.voiced);
    }
}

TEST(VoiceProgression, TheInversionDoesNotChangeTheVoices) {
    HarmonyRig rig;
    SetDocumentDefaults(rig.doc);
    const char* codes[] = {"O57/0", "O57/1", "O57/2", "O57/3", "O57"};
    for (int p = 0; p < 5; ++p) SlotText(rig.doc, p).set(codes[p]);
    ResolveProgression(rig.resolved, rig.tables, rig.frame, rig.doc);
    VoiceProgression(rig.voiced, rig.resolved);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(Notes(rig.voiced[p]), (Three{65, 71, 74})) << codes[p];
}

TEST(VoiceProgression, BeforeAnyResolutionEverySlotIsSilent) {
    HarmonyRig rig;
    for (VoicedSlot& slot : rig.voiced) slot = VoicedSlot{{1, 2, 3}};
    VoiceProgression(rig.voiced, rig.resolved);
    for (const VoicedSlot& slot : rig.voiced) EXPECT_EQ(Notes(slot), (Three{0, 0, 0}));
}

// Slots set by hand, outside what the range dialog offers, to show the three passes and the
// 8-bit comparisons.
struct HandCase {
    Four chord;
    int count;
    Three voiced;
};

TEST(VoiceProgression, ThreePassesOfSignedEightBitLifts) {
    const HandCase cases[] = {
        // Each pass lifts the top voice once more: the second pass is needed here.
        {{100, 90, 80, 0}, 3, {100, 102, 104}},
        // Equal neighbours are never lifted.
        {{60, 60, 60, 0}, 3, {60, 60, 60}},
        {{0, 64, 64, 64}, 4, {64, 64, 64}},
        // Lifts past 127 wrap to negative notes, which then compare as low.
        {{125, 120, 110, 0}, 3, {125, -100, 110}},
        // A count other than 3 (0 before the first resolution) voices from the seventh.
        {{60, 64, 67, 71}, 0, {71, 76, 79}},
    };
    for (const HandCase& c : cases) {
        HarmonyRig rig;
        SetDocumentDefaults(rig.doc);
        ResolvedSlot& slot = rig.resolved[0];
        for (int n = 0; n < 4; ++n) slot.chord[n] = static_cast<Note>(c.chord[n]);
        slot.count = static_cast<std::uint8_t>(c.count);
        VoiceProgression(rig.voiced, rig.resolved);
        EXPECT_EQ(Notes(rig.voiced[0]), c.voiced)
            << c.chord[0] << " " << c.chord[1] << " " << c.chord[2] << " " << c.chord[3];
    }
}

}  // namespace
