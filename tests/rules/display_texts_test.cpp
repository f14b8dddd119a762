/*
 * Checks how the values stored in a theme turn into the texts its cells show. The first tests take
 * the single converters one by one: chord code, key, meter, program number and range note. The
 * fixture tests then run BuildCellTexts over a whole ThemeDocument and compare the filled
 * CellTexts. The same CellTexts is passed to several builds in a row, because a key or meter
 * without a name leaves the earlier text in place while the other cells checked here follow the
 * document.
 */
#include "rules/display_texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

namespace {

// The label starts out filled, so a ChordCodeLabel that appended to it, or returned early on an
// empty code without clearing it, would let "stale" through into the comparison.
std::string Label(std::string_view code) {
    ChordLabel label;
    label.set("stale");
    ChordCodeLabel(code, label);
    return std::string(label.view());
}

// The code is read from left to right: a related-key prefix is passed over, a digit 1-7 becomes
// the Roman degree, a 7 right after it is the seventh, one separator character is skipped, and an
// inversion 1-3 is shown after a slash. "DR47/3" thus drops DR, turns 4 into IV, keeps the 7 and
// ends in /3. Inversion 0 shows nothing, which is why "D1/0" is a bare I.
TEST(ChordCodeLabel, ShowsDegreeSeventhAndInversionButNotTheRelatedKey) {
    struct Case {
        std::string_view code;
        std::string_view label;
    };
    const Case cases[] = {
        {"O57/1", "V7/1"},
        {"D1/0", "I"},
        {"SR6/2", "VI/2"},
        {"DR47/3", "IV7/3"},
        {"P3/0", "III"},
        {"0", ""},
        {"S7", "VII"},
        {"R27/1", "II7/1"},
        {"O2/1", "II/1"},
        {"R5/3", "V/3"},
        {"DR77/3", "VII7/3"},
        {"", ""},
        // Separator unseen, odd characters show nothing, the text ends where the code ends.
        {"O5x1", "V/1"},
        {"O5/4", "V"},
        {"O57", "V7"},
        {"O5/", "V"},
        {"O8/1", "/1"},
        {"X5/1", ""},
        {"o57/2", ""},
        {"DR", ""},
        {"7/1", "VII/1"},  // no prefix: the degree is read at position 0
    };
    for (const Case& c : cases) EXPECT_EQ(Label(c.code), c.label) << c.code;
}

// Two cells can therefore look alike and still hold different chords; the label alone is not
// enough to get back to the stored code.
TEST(ChordCodeLabel, SlotsThatDifferOnlyInTheirRelatedKeyShowTheSameLabel) {
    for (const char* code : {"O47/2", "D47/2", "S47/2", "R47/2", "DR47/2", "SR47/2", "P47/2"}) {
        EXPECT_EQ(Label(code), "IV7/2") << code;
    }
}

TEST(KeyName, NamesAll24KeysInJapanese) {
    const char* expected[24] = {
        "ハ長調",   "嬰ハ長調", "ニ長調",   "変ホ長調", "ホ長調",   "ヘ長調",
        "嬰へ長調", "ト長調",   "変イ長調", "イ長調",   "変ロ長調", "ロ長調",
        "イ短調",   "嬰イ短調", "ロ短調",   "ハ短調",   "嬰ハ短調", "ニ短調",
        "嬰ニ短調", "ホ短調",   "ヘ短調",   "嬰へ短調", "ト短調",   "嬰ト短調",
    };
    for (int key = 0; key < 24; ++key) {
        ASSERT_NE(KeyName(key), nullptr) << key;
        EXPECT_STREQ(KeyName(key), expected[key]) << key;
    }
    // The F-sharp names use the hiragana he, F major and F minor the katakana he.
    EXPECT_STREQ(KeyName(6), "\xE5\xAC\xB0\xE3\x81\xB8\xE9\x95\xB7\xE8\xAA\xBF");
    // The two kana look nearly alike in print, so the UTF-8 bytes tell apart what the literals in
    // the table above hardly show.
    EXPECT_STREQ(KeyName(21), "\xE5\xAC\xB0\xE3\x81\xB8\xE7\x9F\xAD\xE8\xAA\xBF");
    EXPECT_STREQ(KeyName(5), "\xE3\x83\x98\xE9\x95\xB7\xE8\xAA\xBF");
    EXPECT_STREQ(KeyName(20), "\xE3\x83\x98\xE7\x9F\xAD\xE8\xAA\xBF");
    // Null is the answer for a number outside 0-23, so a caller has to test for it before using
    // the name as text.
    for (int key : {24, -1, INT_MIN}) EXPECT_EQ(KeyName(key), nullptr) << key;
}

TEST(MeterName, NamesTheTenMeters) {
    const char* expected[10] = {"2 / 2", "2 / 4", "6 / 4", "6 / 8", "3 / 2",
                                "3 / 4", "3 / 8", "9 / 8", "4 / 4", "12 / 8"};
    for (int meter = 0; meter < 10; ++meter)
        EXPECT_STREQ(MeterName(meter), expected[meter]) << meter;
    EXPECT_EQ(MeterName(10), nullptr);
    EXPECT_EQ(MeterName(-1), nullptr);
}

TEST(ProgramNumberText, PadsToThreeDigits) {
    EXPECT_EQ(ProgramNumberText(1), "001");
    EXPECT_EQ(ProgramNumberText(7), "007");
    EXPECT_EQ(ProgramNumberText(128), "128");
    EXPECT_EQ(ProgramNumberText(0), "000");
    EXPECT_EQ(ProgramNumberText(1000), "1000");
    // The minus sign counts toward the width of three, so -5 is padded with a single zero.
    EXPECT_EQ(ProgramNumberText(-5), "-05");
    EXPECT_EQ(ProgramNumberText(INT_MIN), "-2147483648");
}

// The remainder by 12 picks the letter and the quotient less one is the octave: 69 = 5 * 12 + 9
// gives A and 5 - 1 = 4. Note 5 would be octave -1 and note 108 octave 8, so both lose the digit
// but keep the letter.
TEST(RangeNoteName, LetterAndOctaveDigit) {
    struct Case {
        int rangeNote;
        std::string_view name;
    };
    // The extremes follow the same arithmetic: INT_MAX leaves remainder 7, a G. In C++ the
    // remainder of a negative number is negative or zero, so -13 leaves -1 and has no letter,
    // while -12 leaves 0.
    const Case cases[] = {
        {12, "C0"},
        {60, "C4"},
        {62, "D4"},
        {64, "E4"},
        {65, "F4"},
        {67, "G4"},
        {69, "A4"},
        {71, "B4"},
        {107, "B7"},
        {23, "B0"},
        // No digit for an octave outside 0-7.
        {108, "C"},
        {5, "F"},
        {0, "C"},
        {119, "B"},
        {INT_MAX, "G"},
        // Black keys: the sharp of the letter below.
        {61, "C#4"},
        {63, "D#4"},
        {66, "F#4"},
        {68, "G#4"},
        {70, "A#4"},
        {13, "C#0"},
        {1, "C#"},
        // A negative remainder shows nothing; a negative multiple of 12 is a C.
        {-1, ""},
        {-13, ""},
        {INT_MIN, ""},
        {-12, "C"},
    };
    for (const Case& c : cases) EXPECT_EQ(RangeNoteName(c.rangeNote), c.name) << c.rangeNote;
}

// GoogleTest builds a new fixture for each test, so cells starts fresh every time and carries
// texts over only between the builds inside one test.
class CellTextsTest : public testing::Test {
  protected:
    void SetUp() override { SetDocumentDefaults(doc); }
    ThemeDocument doc;
    CellTexts cells;
};

TEST_F(CellTextsTest, TheDefaultTheme) {
    BuildCellTexts(doc, cells);
    for (int p = 0; p < kSlotCount; ++p) EXPECT_EQ(cells.chord[p], "") << p;
    EXPECT_EQ(cells.key, "ハ長調");
    EXPECT_EQ(cells.meter, "4 / 4");
    // Programs go through the three-digit padding; tempo and velocities below are shown without
    // it.
    EXPECT_EQ(cells.bassProgram, "001");
    EXPECT_EQ(cells.trebleProgram, "001");
    EXPECT_EQ(cells.tempo, "120");
    EXPECT_EQ(cells.theme, "");
    EXPECT_FALSE(cells.arpeggioChecked);
    EXPECT_EQ(cells.rangeNote, "C4");
    EXPECT_EQ(cells.trebleVelocity, "127");
    EXPECT_EQ(cells.bassVelocity, "127");
}

TEST_F(CellTextsTest, ShowsEveryFieldOfAnEditedTheme) {
    const char* theme = "夕焼け";
    doc.themeName = theme;
    doc.key.set("21");
    doc.meter.set("9");
    doc.bpm.set("fast");  // shown as it stands
    doc.bassProgram.set("128");
    doc.trebleProgram.set("7");
    doc.arpeggio.set("1");
    // The two halves interleave in the cells: firstHalves[i] lands in chord[2 * i] and
    // secondHalves[i] in chord[2 * i + 1], so secondHalves[7] is the last cell, 15.
    doc.firstHalves[0].set("O57/1");
    doc.secondHalves[0].set("DR47/3");
    doc.secondHalves[7].set("S7");
    doc.rangeNote.set("69");
    doc.trebleVelocity.set("90");
    // A velocity is copied as text and never read as a number here, so even letters reach the cell
    // unchanged.
    doc.bassVelocity.set("abc");
    BuildCellTexts(doc, cells);
    EXPECT_EQ(cells.chord[0], "V7/1");
    EXPECT_EQ(cells.chord[1], "IV7/3");
    EXPECT_EQ(cells.chord[2], "");
    EXPECT_EQ(cells.chord[15], "VII");
    EXPECT_EQ(cells.key, "嬰へ短調");
    EXPECT_EQ(cells.meter, "12 / 8");
    EXPECT_EQ(cells.tempo, "fast");
    EXPECT_EQ(cells.bassProgram, "128");
    EXPECT_EQ(cells.trebleProgram, "007");
    EXPECT_EQ(cells.theme, "夕焼け");
    EXPECT_TRUE(cells.arpeggioChecked);
    EXPECT_EQ(cells.rangeNote, "A4");
    EXPECT_EQ(cells.trebleVelocity, "90");
    EXPECT_EQ(cells.bassVelocity, "abc");
}

// Key 24 and meter 10 have a null name, and the build then leaves those two cells alone. The first
// build is needed to put texts there that can be kept.
TEST_F(CellTextsTest, AKeyOrMeterWithoutANameKeepsThePreviousText) {
    doc.key.set("3");
    doc.meter.set("5");
    BuildCellTexts(doc, cells);
    doc.key.set("24");
    doc.meter.set("10");
    BuildCellTexts(doc, cells);
    EXPECT_EQ(cells.key, "変ホ長調");
    EXPECT_EQ(cells.meter, "3 / 4");
    doc.key.set("x");  // reads as 0, which has a name
    BuildCellTexts(doc, cells);
    EXPECT_EQ(cells.key, "ハ長調");
}

TEST_F(CellTextsTest, TextsAreBuiltAfreshOnEveryRefresh) {
    doc.rangeNote.set("61");
    doc.firstHalves[3].set("R27/1");
    doc.arpeggio.set("1");
    BuildCellTexts(doc, cells);
    // A second build with nothing changed would double the texts if any converter appended to its
    // cell.
    BuildCellTexts(doc, cells);
    EXPECT_EQ(cells.rangeNote, "C#4");
    EXPECT_EQ(cells.chord[6], "II7/1");
    // Unlike a nameless key, a range note without a name empties its cell instead of keeping
    // "C#4".
    doc.rangeNote.set("-1");
    doc.firstHalves[3].set("0");
    doc.arpeggio.set("0");
    BuildCellTexts(doc, cells);
    EXPECT_EQ(cells.rangeNote, "");
    EXPECT_EQ(cells.chord[6], "");
    EXPECT_FALSE(cells.arpeggioChecked);
    doc.arpeggio.set("-3");  // any non-zero number checks the box
    BuildCellTexts(doc, cells);
    EXPECT_TRUE(cells.arpeggioChecked);
}

}  // namespace
