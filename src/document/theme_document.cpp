/*
 * Converts between the document's texts and numbers, fills in the defaults, and picks the field
 * that belongs to a part or a chord position. Writing goes through FixedText's set, which cuts a
 * text to its field; reading a number back goes through TextToInt.
 */
#include "document/theme_document.h"

#include <climits>
#include <cstdio>

int TextToInt(std::string_view text) {
    std::size_t i = 0;
    // White space as C's isspace counts it in the "C" locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 on each digit keeps long inputs from overflowing, yet leaves room
        // for INT_MIN: "-2147483648" reaches 2147483648 and is then negated, while the same digits
        // without the sign end as INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void WriteNumber(FieldText& field, int value) {
    // The longest int, "-2147483648", takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    field.set(text);
}

void WriteNumber(VelocityText& field, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    // This field keeps 9 characters, so 1234567890 would be stored as "123456789".
    field.set(text);
}

// Leaves `arpeggio` and `themeName` as they were, so they are empty only in a fresh document.
void SetDocumentDefaults(ThemeDocument& doc) {
    doc.key.set("0");
    doc.bpm.set("120");
    doc.bassProgram.set("1");
    doc.trebleProgram.set("1");
    doc.rangeNote.set("60");
    doc.bassVelocity.set("127");
    doc.trebleVelocity.set("127");
    doc.meter.set("8");
    for (int p = 0; p < kSlotCount; ++p) SlotText(doc, p).set("0");
}

FieldText& ProgramText(ThemeDocument& doc, Part part) {
    return part == Part::Bass ? doc.bassProgram : doc.trebleProgram;
}
const FieldText& ProgramText(const ThemeDocument& doc, Part part) {
    return part == Part::Bass ? doc.bassProgram : doc.trebleProgram;
}
VelocityText& VelocityTextOf(ThemeDocument& doc, Part part) {
    return part == Part::Bass ? doc.bassVelocity : doc.trebleVelocity;
}
const VelocityText& VelocityTextOf(const ThemeDocument& doc, Part part) {
    return part == Part::Bass ? doc.bassVelocity : doc.trebleVelocity;
}

FieldText& SlotText(ThemeDocument& doc, int position) {
    return position % 2 == 0 ? doc.firstHalves[position / 2] : doc.secondHalves[position / 2];
}

const FieldText& SlotText(const ThemeDocument& doc, int position) {
    return position % 2 == 0 ? doc.firstHalves[position / 2] : doc.secondHalves[position / 2];
}

int SlotCodePosition(int slotCode) {
    const int measure = slotCode / 10;
    const int half = slotCode % 10;
    // Code 41 is measure 4, half 1, giving position 7; 42 fails on its half and 90 on its measure.
    if (slotCode < 10 || measure > kMeasureCount || half > 1) return -1;
    return 2 * (measure - 1) + half;
}
