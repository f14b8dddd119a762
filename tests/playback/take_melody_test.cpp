// Chords for a played take: the take's .mid read onto the slots and harmonised, against takes
// whose progression is known.
#include "playback/take_melody.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "harmony/chord_name.h"
#include "playback/synthetic_takes.h"
#include "rules/chord_rules.h"

namespace {

ThemeDocument ThemeFor(const SyntheticTake& take) {
    ThemeDocument doc;
    SetDocumentDefaults(doc);
    WriteNumber(doc.key, take.key);
    WriteNumber(doc.meter, take.meter);
    WriteNumber(doc.arpeggio, take.arpeggio ? 1 : 0);
    return doc;
}

// Whether the chord dialog builds `code` as it stands and it names a chord in the key.
bool Playable(const std::string& code, int key) {
    if (BuildChordCode(ReadChordSelection(code)).view() != code) return false;
    return NameChord(code, key, PitchFrame{}, ResolvedSlot{}).holdsChord;
}

// Three hundred random progressions, every key and meter in both modes: the best proposal gives
// back at least 80 % of the slots' chords, and every proposal is three distinct, playable ones.
TEST(TakeHarmony, SyntheticTakesGiveTheirChordsBack) {
    std::mt19937 random(2512);
    int slots = 0;
    int right = 0;
    std::set<int> meters;
    for (int n = 0; n < 300; ++n) {
        const SyntheticTake take = MakeSyntheticTake(random);
        meters.insert(take.meter * 2 + take.arpeggio);
        std::vector<HarmonyProposal> proposals;
        std::string error;
        ASSERT_TRUE(HarmoniseTakeFile(take.bytes, ThemeFor(take), proposals, error)) << error;
        ASSERT_EQ(proposals.size(), 3u);
        EXPECT_NE(proposals[0].codes, proposals[1].codes);
        EXPECT_NE(proposals[1].codes, proposals[2].codes);
        EXPECT_NE(proposals[0].codes, proposals[2].codes);
        EXPECT_GE(proposals[0].score, proposals[1].score);
        EXPECT_GE(proposals[1].score, proposals[2].score);
        for (const HarmonyProposal& proposal : proposals) {
            for (const std::string& code : proposal.codes) {
                EXPECT_TRUE(Playable(code, take.key)) << code;
            }
        }
        for (int p = 0; p < kSlotCount; ++p) {
            ++slots;
            if (SameChord(take.truth[p], proposals[0].codes[p], take.key)) ++right;
        }
    }
    EXPECT_EQ(meters.size(), 2u * kMeterCount);
    EXPECT_GE(right * 100, slots * 80) << right << " of " << slots << " slots";
}

// The reader: channel 3 only, a note ends at its note-off or a note-on of velocity 0 (or the next
// strike of its key), slot 0 at the second bar line, slots as long as the mode plays them.
TEST(TakeHarmony, ReadsTheMelodyOnTheThemesSlots) {
    SmfTrack track;
    // 4/4 (meter 8): a measure is 1920 ticks; slot 0 begins at 1920.
    AppendMidiEvent(track, 1920, 0x92, 60, 100);
    AppendMidiEvent(track, 2400, 0x82, 60, 64);   // note-off
    AppendMidiEvent(track, 2400, 0x90, 40, 100);  // channel 1: a chord, left aside
    AppendMidiEvent(track, 2880, 0x92, 64, 90);
    AppendMidiEvent(track, 3840, 0x92, 64, 0);  // note-on of velocity 0
    AppendMidiEvent(track, 3840, 0x92, 67, 80);
    AppendMidiEvent(track, 4320, 0x92, 67, 81);  // struck again: the first one ends
    AppendEndOfTrack(track, 4800);
    const auto header = SmfHeader(1, kTicksPerQuarter);
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    const auto th = SmfTrackHeader(static_cast<std::uint32_t>(track.bytes.size()));
    bytes.insert(bytes.end(), th.begin(), th.end());
    bytes.insert(bytes.end(), track.bytes.begin(), track.bytes.end());

    struct Case {
        bool arpeggio;
        std::vector<MelodyNote> expected;
    };
    const Case cases[] = {
        {false, {{0, 0.5, 60, 100}, {1, 2, 64, 90}, {2, 2.5, 67, 80}, {2.5, 3, 67, 81}}},
        {true, {{0, 0.25, 60, 100}, {0.5, 1, 64, 90}, {1, 1.25, 67, 80}, {1.25, 1.5, 67, 81}}},
    };
    for (const Case& c : cases) {
        std::vector<MelodyNote> notes;
        std::string error;
        ASSERT_TRUE(ReadTakeMelody(bytes, 8, c.arpeggio, notes, error)) << error;
        ASSERT_EQ(notes.size(), c.expected.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_DOUBLE_EQ(notes[i].start, c.expected[i].start) << i;
            EXPECT_DOUBLE_EQ(notes[i].end, c.expected[i].end) << i;
            EXPECT_EQ(notes[i].note, c.expected[i].note) << i;
            EXPECT_EQ(notes[i].velocity, c.expected[i].velocity) << i;
        }
    }
    std::vector<MelodyNote> notes;
    std::string error;
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 3);
    EXPECT_FALSE(ReadTakeMelody(cut, 8, false, notes, error));
    EXPECT_FALSE(error.empty());
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(ReadTakeMelody(text, 8, false, notes, error));
}

// A kept take read as the window reads it: on the slots it was played over, also when its loop
// began at another slot, so the cadence comes back in its slots.
TEST(TakeHarmony, KeptTakeIsReadOnTheSlotsItSounded) {
    for (const int firstSlot : {0, 6}) {
        TakeMelody melody;
        ASSERT_TRUE(TakeMelodyOf(CadenceTake(firstSlot), melody));
        EXPECT_EQ(melody.meter, 8);
        EXPECT_FALSE(melody.arpeggio);
        EXPECT_DOUBLE_EQ(melody.slotMs, 500);
        ASSERT_EQ(melody.notes.size(), 48u);
        const std::vector<HarmonyProposal> proposals =
            Harmonise(BuildHarmoniser(0), FoldMelody(melody.notes, 2));
        ASSERT_FALSE(proposals.empty());
        const char* expected[4] = {"O1/0", "O4/0", "O5/0", "O1/0"};
        for (int p = 0; p < kSlotCount; ++p) {
            EXPECT_EQ(proposals[0].codes[p], expected[p / 4]) << firstSlot << " " << p;
        }
    }
    Take silent = CadenceTake();
    std::erase_if(silent.events, [](const TakeEvent& e) { return e.source == TakeSource::Input; });
    TakeMelody melody;
    EXPECT_FALSE(TakeMelodyOf(silent, melody));
    std::vector<KeyProposals> groups;
    ThemeDocument theme;
    SetDocumentDefaults(theme);
    EXPECT_FALSE(ProposeForTake(silent, theme, melody, groups));
}

// The window's groups: the theme's key first; the key found from the take beside it only when it
// is another, and a proposal of it carries that key into the theme, one of the theme's key not.
TEST(TakeHarmony, ProposalsInTheThemesKeyAndTheTakesOwn) {
    ThemeDocument theme;
    SetDocumentDefaults(theme);
    TakeMelody melody;
    std::vector<KeyProposals> groups;
    ASSERT_TRUE(ProposeForTake(CadenceTake(), theme, melody, groups));
    ASSERT_EQ(groups.size(), 1u);  // C major: the take's own key
    EXPECT_TRUE(groups[0].themeKey);
    EXPECT_EQ(groups[0].proposals.size(), 3u);

    theme.key.set("19");  // E minor
    ASSERT_TRUE(ProposeForTake(CadenceTake(), theme, melody, groups));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].key, 19);
    EXPECT_EQ(groups[1].key, 0);
    EXPECT_FALSE(groups[1].themeKey);
    const ThemeDocument found = ProposalDocument(theme, groups[1], groups[1].proposals[0]);
    EXPECT_EQ(found.key.view(), "0");
    EXPECT_EQ(SlotText(found, 8).view(), "O5/0");
    EXPECT_EQ(found.bpm.view(), theme.bpm.view());
    const ThemeDocument own = ProposalDocument(theme, groups[0], groups[0].proposals[0]);
    EXPECT_EQ(own.key.view(), "19");
    EXPECT_EQ(SlotText(own, 15).view(), groups[0].proposals[0].codes[15]);
}

}  // namespace
