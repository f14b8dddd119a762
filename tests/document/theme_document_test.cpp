/*
 * Checks the text-backed fields of a theme document: numbers are kept as text in fixed-size
 * buffers, written with WriteNumber and read back with TextToInt. The first tests cover those
 * conversions and the buffers' truncation. The later ones cover how a slot code becomes a playing
 * position, how SlotText turns that position into one of two arrays of halves, and what
 * SetDocumentDefaults fills in. Each test builds its own values, so their order does not matter.
 */
#include "document/theme_document.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

namespace {

TEST(TextToInt, ReadsLikeTheUsualRuleAndSaturatesInsteadOfOverflowing) {
    struct Case {
        std::string_view text;
        int value;
    };
    // Parsing stops at the first character that cannot continue the number, and without any digit
    // the result is 0. The long run of zeros before 42 shows that overflow must be judged by
    // value, not by digit count.
    const Case cases[] = {
        {"0", 0},
        {"120", 120},
        {"007", 7},
        {"-12", -12},
        {"+5", 5},
        {" \t\n\v\f\r42", 42},  // every white space character of the "C" locale
        {"12abc", 12},
        {"3.9", 3},
        {"", 0},
        {"abc", 0},
        {"+", 0},
        {"-", 0},
        {"- 5", 0},  // no white space after the sign
        {"+-5", 0},
        {"x12", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"00000000000000000000000000042", 42},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToInt, StopsAtTheTerminatorOfAField) {
    FieldText field;
    // The literal is split because "\034" would be read as one octal escape. The explicit length
    // of 5 carries the NUL and the "34" behind it into set.
    field.set(
        std::string_view("12\0"
                         "34",
                         5));
    EXPECT_EQ(TextToInt(field), 12);
    VelocityText velocity;
    velocity.set("127");
    EXPECT_EQ(TextToInt(velocity), 127);
}

TEST(FixedText, EveryWriteTruncatesToTheCapacity) {
    const std::string longText(40, 'x');
    FieldText field;
    field.set(longText);
    EXPECT_EQ(field.view(), std::string(29, 'x'));
    EXPECT_EQ(field.bytes[29], '\0');

    VelocityText velocity;
    velocity.set("1234567890123");
    EXPECT_EQ(velocity.view(), "123456789");

    // A shorter write leaves nothing of the longer text behind it.
    field.set("O5/1");
    EXPECT_EQ(field.view(), "O5/1");
    // Checks the raw bytes, since view() would end at the first NUL and hide leftovers of the 29
    // x's.
    for (std::size_t i = 4; i < FieldText::capacity; ++i) EXPECT_EQ(field.bytes[i], '\0') << i;

    // A NUL ends the text.
    field.set(std::string_view("ab\0cd", 5));
    EXPECT_EQ(field.view(), "ab");
    field.set("");
    EXPECT_EQ(field.view(), "");
}

TEST(WriteNumber, WritesPlainDecimalText) {
    FieldText field;
    WriteNumber(field, 7);
    EXPECT_EQ(field.view(), "7");
    WriteNumber(field, -128);
    EXPECT_EQ(field.view(), "-128");
    // INT_MIN has no positive counterpart in int, so a writer that simply negated its argument
    // would overflow here.
    WriteNumber(field, INT_MIN);
    EXPECT_EQ(field.view(), "-2147483648");
    VelocityText velocity;
    WriteNumber(velocity, INT_MIN);  // 11 characters do not fit in 9
    EXPECT_EQ(velocity.view(), "-21474836");
}

TEST(SlotCodePosition, MapsMeasureAndHalfToPlayingPosition) {
    struct Case {
        int slotCode;
        int position;
    };
    // The tens give the measure from 1 to 8 and the units the half, 0 or 1: 71 becomes (7 - 1) * 2
    // + 1 = 13. Everything else gives -1, so callers must check before using the result as an
    // index.
    const Case cases[] = {
        {10, 0},   {11, 1},   {20, 2},       {21, 3},       {30, 4},   {71, 13},
        {80, 14},  {81, 15},  {0, -1},       {1, -1},       {9, -1},   {12, -1},
        {19, -1},  {82, -1},  {90, -1},      {91, -1},      {100, -1}, {110, -1},
        {-10, -1}, {-11, -1}, {INT_MIN, -1}, {INT_MAX, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(SlotCodePosition(c.slotCode), c.position) << c.slotCode;
}

TEST(SlotText, WalksTheTwoHalvesInPlayingOrder) {
    ThemeDocument doc;
    SetDocumentDefaults(doc);
    // Every position gets a distinct number, so a swapped or shared slot would show: even
    // positions land in firstHalves, odd ones in secondHalves, and 15 is secondHalves[7].
    for (int p = 0; p < kSlotCount; ++p) WriteNumber(SlotText(doc, p), 100 + p);
    EXPECT_EQ(doc.firstHalves[0].view(), "100");
    EXPECT_EQ(doc.secondHalves[0].view(), "101");
    EXPECT_EQ(doc.firstHalves[1].view(), "102");
    EXPECT_EQ(doc.secondHalves[7].view(), "115");
    // SlotCode 81 is the last element of the second halves.
    EXPECT_EQ(&SlotText(doc, SlotCodePosition(81)), &doc.secondHalves[7]);
}

TEST(SetDocumentDefaults, SetsTheStartingTheme) {
    ThemeDocument doc;
    SetDocumentDefaults(doc);
    EXPECT_EQ(doc.themeName, nullptr);
    EXPECT_EQ(doc.key.view(), "0");
    EXPECT_EQ(doc.meter.view(), "8");
    EXPECT_EQ(doc.bpm.view(), "120");
    EXPECT_EQ(doc.bassProgram.view(), "1");
    EXPECT_EQ(doc.trebleProgram.view(), "1");
    EXPECT_EQ(doc.arpeggio.view(), "");
    for (int p = 0; p < kSlotCount; ++p) EXPECT_EQ(SlotText(doc, p).view(), "0") << p;
    EXPECT_EQ(doc.rangeNote.view(), "60");
    EXPECT_EQ(doc.trebleVelocity.view(), "127");
    EXPECT_EQ(doc.bassVelocity.view(), "127");
}

TEST(Part, NamesTheBassAndTheTrebleTexts) {
    // Four different values, so a mix-up of parts or of program and velocity fails.
    ThemeDocument doc;
    doc.bassProgram.set("33");
    doc.trebleProgram.set("41");
    doc.bassVelocity.set("50");
    doc.trebleVelocity.set("100");
    EXPECT_EQ(ProgramText(doc, Part::Bass).view(), "33");
    EXPECT_EQ(ProgramText(doc, Part::Treble).view(), "41");
    EXPECT_EQ(VelocityTextOf(doc, Part::Bass).view(), "50");
    EXPECT_EQ(VelocityTextOf(doc, Part::Treble).view(), "100");
}

}  // namespace
