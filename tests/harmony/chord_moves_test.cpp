// The ranking of what could come next, against the textbook moves in every key.
#include "harmony/chord_moves.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "harmony/chord_name.h"

namespace {

std::vector<std::string> Codes(const std::vector<ChordSuggestion>& ranked) {
    std::vector<std::string> codes;
    for (const ChordSuggestion& s : ranked) codes.push_back(s.code);
    return codes;
}

// Where `code` stands among the ranked codes, 1 first; 0 when it is not there.
int RankOf(const std::vector<std::string>& codes, const std::string& code) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == code) return static_cast<int>(i) + 1;
    }
    return 0;
}

struct TextbookCase {
    const char* what;
    const char* before;  // "" : no chord
    const char* after;
    const char* expected[2];  // either of them (a triad or its seventh)
    int withinFirst;
    bool major;  // the major keys, else the minor ones
};

constexpr TextbookCase kTextbook[] = {
    {"V to I", "O5/0", "", {"O1/0", "O1/0"}, 1, true},
    {"V7 to I", "O57/0", "", {"O1/0", "O1/0"}, 1, true},
    {"vi after V, the deceptive move", "O5/0", "", {"O6/0", "O6/0"}, 2, true},
    {"ii to V", "O2/0", "", {"O57/0", "O5/0"}, 1, true},
    {"IV to V", "O4/0", "", {"O57/0", "O5/0"}, 1, true},
    {"V of V before V", "O1/0", "O5/0", {"D57/0", "D5/0"}, 3, true},
    {"V of vi before vi", "O1/0", "O6/0", {"R57/0", "R5/0"}, 3, true},
    {"V of IV before IV", "O1/0", "O4/0", {"S57/0", "S57/0"}, 3, true},
    {"V of ii before ii", "O1/0", "O2/0", {"SR57/0", "SR5/0"}, 3, true},
    {"V of iii before iii", "O1/0", "O3/0", {"DR57/0", "DR5/0"}, 3, true},
    {"the minor iv borrowed between IV and I", "O4/0", "O1/0", {"P4/0", "P4/0"}, 8, true},
    {"V to i in minor", "O5/0", "", {"O1/0", "O1/0"}, 1, false},
    {"iv to the harmonic minor's V", "O4/0", "", {"O57/0", "O5/0"}, 1, false},
    {"ii half-diminished to V in minor", "O2/0", "", {"O57/0", "O5/0"}, 1, false},
    {"VI after V in minor, the deceptive move", "O5/0", "", {"O6/0", "O6/0"}, 2, false},
    {"V of V before V in minor", "O1/0", "O5/0", {"D57/0", "D5/0"}, 3, false},
    {"the relative major's VII to III in minor", "R5/0", "", {"R1/0", "R1/0"}, 1, false},
};

TEST(ChordMoves, TextbookMovesInEveryKey) {
    for (const TextbookCase& c : kTextbook) {
        for (int key = c.major ? 0 : 12; key < (c.major ? 12 : 24); ++key) {
            const std::vector<std::string> codes = Codes(RankChords(c.before, c.after, key));
            int rank = RankOf(codes, c.expected[0]);
            const int other = RankOf(codes, c.expected[1]);
            if (rank == 0 || (other != 0 && other < rank)) rank = other;
            EXPECT_TRUE(rank >= 1 && rank <= c.withinFirst)
                << c.what << " in key " << key << ": " << c.expected[0] << " ranks " << rank;
        }
    }
}

// In minor the dominant is the harmonic minor's: a major chord with the raised leading tone.
TEST(ChordMoves, MinorDominantIsHarmonicMinorV) {
    const std::vector<ChordSuggestion> ranked = RankChords("O4/0", "", 12);  // A minor
    ASSERT_FALSE(ranked.empty());
    EXPECT_TRUE(ranked[0].code == "O5/0" || ranked[0].code == "O57/0") << ranked[0].code;
    const ChordName name = NameChord(ranked[0].code, 12, PitchFrame{}, ResolvedSlot{});
    EXPECT_EQ(name.root.letter, 2);          // E
    EXPECT_EQ(name.notes[2].letter, 4);      // G
    EXPECT_EQ(name.notes[2].accidental, 1);  // sharp
    EXPECT_EQ(
        ChordNameText(NameChord("O57/0", 12, PitchFrame{}, ResolvedSlot{}), AccidentalSigns::Ascii),
        "E7");
}

// Always kSuggestionCount codes, in full as a theme holds them, no two sounding the same notes,
// and with no chord around still a list led by the tonic.
TEST(ChordMoves, ListIsFullAndSoundsNoChordTwice) {
    for (int key = 0; key < 24; ++key) {
        for (const auto& context : {std::pair{"", ""}, std::pair{"O5/0", "O1/0"},
                                    std::pair{"P6/0", "D57/2"}, std::pair{"0", "x"}}) {
            const std::vector<ChordSuggestion> ranked =
                RankChords(context.first, context.second, key);
            ASSERT_EQ(ranked.size(), static_cast<std::size_t>(kSuggestionCount));
            std::set<std::vector<int>> sounded;
            for (std::size_t i = 0; i < ranked.size(); ++i) {
                const ChordName name = NameChord(ranked[i].code, key, PitchFrame{}, ResolvedSlot{});
                ASSERT_TRUE(name.holdsChord) << ranked[i].code;
                EXPECT_TRUE(ranked[i].code.ends_with("/0")) << ranked[i].code;
                std::vector<int> classes;
                for (int n = 1; n < name.noteCount; ++n) classes.push_back(name.notes[n].note % 12);
                std::sort(classes.begin(), classes.end());
                EXPECT_TRUE(sounded.insert(classes).second) << ranked[i].code << " in " << key;
                if (i > 0) {
                    EXPECT_GE(ranked[i - 1].score, ranked[i].score);
                }
            }
        }
        EXPECT_EQ(RankChords("", "", key)[0].code, "O1/0");
    }
}

// A chord that sounds the same triad as one the table names takes its moves: in C major the
// dominant key's tonic is the dominant. A seventh row counts for the seventh chord only.
TEST(ChordMoves, SameTriadTakesTheTableMoves) {
    EXPECT_EQ(MoveWeight("D1/0", "O1/0", 0), MoveWeight("O5/0", "O1/0", 0));
    EXPECT_EQ(MoveWeight("O57/1", "O1", 0), MoveWeight("O5/0", "O1/0", 0));
    EXPECT_GT(MoveWeight("S57/0", "O4/0", 0), 0);
    EXPECT_EQ(MoveWeight("S5/0", "O4/0", 0), MoveWeight("O1/0", "O4/0", 0));  // C, not C7
    EXPECT_EQ(MoveWeight("0", "O1/0", 0), 0);
    EXPECT_EQ(MoveWeight("O5/0", "", 0), 0);
}

// The slot's context: the nearest chords, empty slots skipped, the loop coming round.
TEST(ChordMoves, SlotContextSkipsEmptySlotsAndWraps) {
    ThemeDocument doc;
    doc.key.set("0");
    for (int p = 0; p < kSlotCount; ++p) SlotText(doc, p).set("0");
    SlotText(doc, 14).set("O1/0");
    SlotText(doc, 3).set("O5/0");
    EXPECT_EQ(Codes(SuggestForSlot(doc, 1)), Codes(RankChords("O1/0", "O5/0", 0)));
    EXPECT_EQ(Codes(SuggestForSlot(doc, 15)), Codes(RankChords("O1/0", "O5/0", 0)));
    // The slot's own chord does not count: slot 14 sees only slot 3's chord, before it.
    EXPECT_EQ(Codes(SuggestForSlot(doc, 14)), Codes(RankChords("O5/0", "", 0)));
    EXPECT_EQ(Codes(SuggestForSlot(doc, 8)), Codes(RankChords("O5/0", "O1/0", 0)));
    EXPECT_TRUE(SuggestForSlot(doc, 16).empty());
    // One other chord: before the slot it leads in, after it the slot leads to it.
    SlotText(doc, 14).set("0");
    EXPECT_EQ(Codes(SuggestForSlot(doc, 4)), Codes(RankChords("O5/0", "", 0)));
    EXPECT_EQ(Codes(SuggestForSlot(doc, 2)), Codes(RankChords("", "O5/0", 0)));
    EXPECT_EQ(Codes(SuggestForSlot(doc, 2))[0], "D57/0");
    EXPECT_EQ(Codes(SuggestForSlot(doc, 4))[0], "O1/0");
}

}  // namespace
