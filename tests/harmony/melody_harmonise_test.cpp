// Chords for a melody: the notes folded onto the slots, the search, and the key a melody fits.
#include "harmony/melody_harmonise.h"

#include <gtest/gtest.h>

#include <vector>

#include "harmony/chord_moves.h"

namespace {

// A note's weight in each slot is its length there, doubled on the slot's first beat; what lies
// after slot 15 comes round to the loop's start, what lies before slot 0 does not count.
TEST(MelodyHarmonise, NotesFoldOntoTheSlotsTheirFirstBeatsCountingDouble) {
    struct Case {
        const char* what;
        MelodyNote note;
        double beatsPerSlot;
        int slot;
        double weight;
    };
    const Case cases[] = {
        {"the whole first slot of two beats", {0, 1, 60, 90}, 2, 0, 1.5},
        {"its second half only", {0.5, 1, 60, 90}, 2, 0, 0.5},
        {"a whole slot of four beats", {3, 4, 62, 90}, 4, 3, 1.25},
        {"a slot of one and a half beats: its first half is strong", {5, 6, 64, 90}, 1.5, 5, 1.5},
        {"across a slot line: the part in the next slot, on its first beat",
         {6.5, 7.25, 64, 90},
         2,
         7,
         0.5},
        {"after slot 15: the loop's second pass", {17, 17.5, 65, 90}, 2, 1, 1.0},
        {"before slot 0: nothing but its part after it", {-0.5, 0.25, 67, 90}, 2, 0, 0.5},
    };
    for (const Case& c : cases) {
        const std::vector<MelodyNote> notes = {c.note};
        const MelodySlots slots = FoldMelody(notes, c.beatsPerSlot);
        double total = 0;
        for (const PitchWeights& slot : slots) {
            for (const double w : slot) total += w;
        }
        EXPECT_DOUBLE_EQ(slots[c.slot][c.note.note % 12], c.weight) << c.what;
        EXPECT_GE(total, c.weight) << c.what;
    }
    const std::vector<MelodyNote> early = {{-2, -1, 60, 90}};
    for (const PitchWeights& slot : FoldMelody(early, 2)) {
        for (const double w : slot) EXPECT_EQ(w, 0);
    }
}

// A melody that plainly outlines I-IV-V-I in C major gets exactly that as its best proposal, and
// the key found from it is the theme's.
TEST(MelodyHarmonise, PlainCadenceComesBackAsItWasPlayed) {
    std::vector<MelodyNote> notes;
    const int chords[4][3] = {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}};
    for (int p = 0; p < kSlotCount; ++p) {
        for (int t = 0; t < 3; ++t) {
            notes.push_back({p + t / 3.0, p + (t + 1) / 3.0, chords[p / 4][t], 90});
        }
    }
    const MelodySlots slots = FoldMelody(notes, 2);
    const std::vector<HarmonyProposal> proposals = Harmonise(BuildHarmoniser(0), slots);
    ASSERT_EQ(proposals.size(), 3u);
    for (int p = 0; p < kSlotCount; ++p) {
        const char* expected[4] = {"O1/0", "O4/0", "O5/0", "O1/0"};
        EXPECT_EQ(proposals[0].codes[p], expected[p / 4]) << p;
    }
    EXPECT_EQ(FindMelodyKey(slots, 5), 0);
    // The same notes a fifth lower are in F major.
    for (MelodyNote& n : notes) n.note -= 7;
    EXPECT_EQ(FindMelodyKey(FoldMelody(notes, 2), 0), 5);
}

// The search's chords are every chord of the seven related keys once, and its moves are the
// table's weights between them, in every key.
TEST(MelodyHarmonise, TheSearchWeighsMovesAsTheTableDoes) {
    for (int key = 0; key < 24; ++key) {
        const Harmoniser h = BuildHarmoniser(key);
        const std::size_t n = h.chords.size();
        ASSERT_GE(n, 40u) << key;
        ASSERT_EQ(h.moves.size(), n * n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(h.standing[i], StandingWeight(h.chords[i].code, key));
            for (std::size_t j = 0; j < n; ++j) {
                ASSERT_EQ(h.moves[i * n + j], MoveWeight(h.chords[i].code, h.chords[j].code, key))
                    << key << " " << h.chords[i].code << " " << h.chords[j].code;
                if (j != i) {
                    EXPECT_NE(h.chords[i].classes, h.chords[j].classes);
                }
            }
        }
    }
}

}  // namespace
