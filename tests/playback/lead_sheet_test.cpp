// The lead sheet's MusicXML: the theme's measures as its mode plays them with a chord symbol
// before the note or rest of each slot, and a melody quantised to the meter's grid, tied across
// bar lines and chord changes, every measure exactly full.
#include "playback/lead_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "harmony/pitch_frame.h"
#include "musicxml_reading.h"

namespace {

using musicxml_test::Elements;
using musicxml_test::First;
using musicxml_test::Item;
using musicxml_test::Measures;

ThemeDocument Doc(int key, int meter, const std::array<const char*, kSlotCount>& slots) {
    ThemeDocument doc;
    doc.key.set(std::to_string(key));
    doc.meter.set(std::to_string(meter));
    doc.bpm.set("120");
    doc.trebleProgram.set("41");
    doc.rangeNote.set("60");
    for (int p = 0; p < kSlotCount; ++p) SlotText(doc, p).set(slots[static_cast<std::size_t>(p)]);
    return doc;
}

std::array<ChordName, kSlotCount> Names(const ThemeDocument& doc) {
    std::array<ChordName, kSlotCount> names;
    ResolvedSlots held{};
    SlotChordNames(doc, PitchFrame{}, held, names);
    return names;
}

int Divisions(const std::vector<Item>& measure) {
    int sum = 0;
    for (const Item& item : measure) sum += item.duration;
    return sum;
}

// Block chords: eight measures, each slot's symbol directly before the rest that starts it; an
// empty slot has none. Arpeggios: sixteen measures, one symbol each. Key, meter, tempo and the
// part's instrument as the theme has them.
TEST(LeadSheet, ThemeMeasuresFollowTheMode) {
    const ThemeDocument doc = Doc(6, 5, {"O1/0", "O57/1", "R47/0", "0", "O4/2", "P4/0", "O57/0",
                                         "O1/0", "D57/3", "S1/0", "DR7/0", "SR27/1", "O17/0",
                                         "O67/2", "O5/0", "O1/0"});
    const auto names = Names(doc);
    LeadSheet sheet;
    ASSERT_FALSE(ThemeLeadSheet(doc, names, false, 0, "Waltz", sheet)) << "no step period";

    ASSERT_TRUE(ThemeLeadSheet(doc, names, false, 625, "Waltz", sheet));
    std::string xml = MusicXmlText(sheet);
    EXPECT_NE(xml.find("<score-partwise version=\"4.0\">"), std::string::npos);
    EXPECT_EQ(First(xml, "work-title"), "Waltz");
    EXPECT_EQ(First(xml, "fifths"), "6");
    EXPECT_EQ(First(xml, "mode"), "major");
    EXPECT_EQ(First(xml, "beats") + "/" + First(xml, "beat-type"), "3/4");
    EXPECT_EQ(First(xml, "per-minute"), "120");
    EXPECT_EQ(First(xml, "midi-program"), "41");
    EXPECT_EQ(Elements(xml, "score-instrument").size(), 1u);
    EXPECT_EQ(Elements(xml, "midi-instrument").size(), 1u);
    auto measures = Measures(xml);
    ASSERT_EQ(measures.size(), 8u);
    const std::vector<std::string> firstTwo = {"F#", "rest", "C#7/E#", "rest"};
    std::vector<std::string> seen;
    for (const Item& item : measures[0]) seen.push_back(item.name);
    EXPECT_EQ(seen, firstTwo);
    // Measure 2: G#m7 rings on through the empty slot, under one rest.
    ASSERT_EQ(measures[1].size(), 2u);
    EXPECT_EQ(measures[1][0].name, "G#m7");
    EXPECT_EQ(measures[1][1].duration, 36);
    ASSERT_EQ(measures[5].size(), 4u);
    EXPECT_EQ(measures[5][2].name, "A#m7b5/C#") << "slot 11: measure 6, second half";
    for (const auto& m : measures) EXPECT_EQ(Divisions(m), 36);

    ASSERT_TRUE(ThemeLeadSheet(doc, names, true, 250, "Waltz", sheet));
    measures = Measures(MusicXmlText(sheet));
    ASSERT_EQ(measures.size(), 16u);
    EXPECT_EQ(measures[1][0].name, "C#7/E#");
    EXPECT_EQ(measures[3].size(), 1u) << "the empty slot's measure: a rest and no symbol";
    EXPECT_EQ(measures[10][0].name, "G##dim");
}

// A melody played a little off the beat in 4/4: the notes land on the sixteenth grid, a note
// across the bar line is tied into the next measure, one across a chord change is split there so
// the symbol stands before its part, and three notes a third of a beat apart become a triplet.
TEST(LeadSheet, MelodyIsQuantisedAndTiedAcrossBarLines) {
    LeadSheet sheet;
    sheet.title = "Tune";
    sheet.key = 3;  // E flat major: flats
    sheet.meter = 8;
    sheet.length = 2 * 1920;
    ChordName eb;
    eb.holdsChord = true;
    eb.root = {63, 2, -1};
    ChordName ab = eb;
    ab.root = {68, 5, -1};
    ab.quality = "maj7#5";
    sheet.chords = {{0, eb}, {2880, ab}};
    sheet.notes = {
        {10, 470, 63},      // Eb4, a quarter, struck 10 ticks late
        {480, 600, 65},     // F4, a sixteenth
        {1450, 2400, 70},   // Bb4 from beat 4 over the bar line to beat 2 of measure 2
        {2400, 2565, 68},   // Ab4 \ a triplet on beat 2
        {2560, 2720, 67},   // G4   |
        {2720, 3360, 66},   // Gb4 / its last eighth, then on over the chord change at 2880
    };
    const auto measures = Measures(MusicXmlText(sheet));
    ASSERT_EQ(measures.size(), 2u);
    for (const auto& m : measures) EXPECT_EQ(Divisions(m), 48);

    const std::vector<Item>& first = measures[0];
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(first[0].name, "Eb");
    EXPECT_EQ(first[1].name, "Eb4");
    EXPECT_EQ(first[1].duration, 12);
    EXPECT_EQ(first[2].name, "F4");
    EXPECT_EQ(first[2].duration, 3);
    EXPECT_EQ(first.back().name, "Bb4");
    EXPECT_TRUE(first.back().tieStart);
    EXPECT_EQ(first.back().duration, 12);

    const std::vector<Item>& second = measures[1];
    ASSERT_GE(second.size(), 6u);
    EXPECT_EQ(second[0].name, "Bb4");
    EXPECT_TRUE(second[0].tieStop);
    EXPECT_EQ(second[0].duration, 12);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(second[static_cast<std::size_t>(i)].triplet) << i;
        EXPECT_EQ(second[static_cast<std::size_t>(i)].duration, 4) << i;
    }
    EXPECT_EQ(second[1].name, "Ab4");
    EXPECT_EQ(second[3].name, "Gb4");
    EXPECT_TRUE(second[3].tieStart);
    EXPECT_EQ(second[4].name, "Abmaj7#5") << "the chord change at beat 3";
    EXPECT_EQ(second[5].name, "Gb4");
    EXPECT_TRUE(second[5].tieStop);
}

// In 6/8 the beat divides in three eighths already: notes near a third of a quarter go to the
// sixteenth grid, never to triplets.
TEST(LeadSheet, CompoundMetersKeepTheSixteenthGrid) {
    LeadSheet sheet;
    sheet.meter = 3;  // 6/8
    sheet.length = 1440;
    sheet.notes = {{0, 160, 60}, {160, 320, 62}, {320, 480, 64}};
    const auto measures = Measures(MusicXmlText(sheet));
    ASSERT_EQ(measures.size(), 1u);
    EXPECT_EQ(Divisions(measures[0]), 36);
    for (const Item& item : measures[0]) EXPECT_FALSE(item.triplet) << item.name;
}

// Where a bar line or a chord change falls inside a quarter (3/4's half measures, 3/8's bars),
// that quarter keeps the sixteenth grid even for notes a third of a beat apart: every measure
// stays exactly full.
TEST(LeadSheet, AQuarterCutByABarOrAChordHasNoTriplet) {
    for (const int meter : {5, 6}) {  // 3/4, 3/8
        SCOPED_TRACE(meter);
        LeadSheet sheet;
        sheet.meter = meter;
        sheet.length = 2880;
        ChordName c;
        c.holdsChord = true;
        sheet.chords = {{0, c}, {720, c}, {1440, c}};
        sheet.notes = {{480, 640, 60}, {640, 800, 62}, {800, 960, 64}, {0, 160, 65}};
        std::sort(sheet.notes.begin(), sheet.notes.end(),
                  [](const LeadSheetNote& a, const LeadSheetNote& b) { return a.start < b.start; });
        const int measureDivisions = meter == 5 ? 36 : 18;
        for (const auto& m : Measures(MusicXmlText(sheet))) {
            EXPECT_EQ(Divisions(m), measureDivisions);
            for (const Item& item : m) {
                if (item.name == "D4" || item.name == "E4") {
                    EXPECT_FALSE(item.triplet) << item.name;
                } else if (item.triplet) {
                    EXPECT_TRUE(item.duration == 4 || item.duration == 8) << item.duration;
                }
            }
        }
    }
}

}  // namespace
