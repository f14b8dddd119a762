// The theme document: everything the user sets, held as texts in fixed fields, exactly as shown,
// saved and read. Numbers are converted again at every use (TextToInt).
#pragma once

#include <cstdint>
#include <string_view>

#include "document/fixed_text.h"

using FieldText = FixedText<30>;     // 29 bytes and the terminator
using VelocityText = FixedText<10>;  // 9 bytes and the terminator
using ThemeName = FixedText<100>;    // at most 99 bytes and the terminator

inline constexpr int kSlotCount = 16;
inline constexpr int kMeasureCount = 8;

struct ThemeDocument {
    const char* themeName = nullptr;  // the engine's theme name buffer once a theme was opened
    FieldText key;
    FieldText meter;
    FieldText bpm;
    FieldText bassProgram;
    FieldText trebleProgram;
    FieldText arpeggio;
    FieldText firstHalves[kMeasureCount];
    FieldText secondHalves[kMeasureCount];
    FieldText rangeNote;
    VelocityText trebleVelocity;
    VelocityText bassVelocity;
};

// The two parts the user sets: the bass (channel 2) and the treble (channel 1).
enum class Part { Bass, Treble };

// The texts of a part.
FieldText& ProgramText(ThemeDocument& doc, Part part);
const FieldText& ProgramText(const ThemeDocument& doc, Part part);
VelocityText& VelocityTextOf(ThemeDocument& doc, Part part);
const VelocityText& VelocityTextOf(const ThemeDocument& doc, Part part);

// The usual text-to-integer rule: leading white space, an optional sign, digits up to the first
// non-digit; no digits reads as 0. Unlike atoi it saturates at the int range instead of
// overflowing.
int TextToInt(std::string_view text);
inline int TextToInt(const FieldText& text) {
    return TextToInt(text.view());
}
inline int TextToInt(const VelocityText& text) {
    return TextToInt(text.view());
}

// Writes `value` as plain decimal text ("%d") into a field.
void WriteNumber(FieldText& field, int value);
void WriteNumber(VelocityText& field, int value);

// The defaults set when the main window is created; `arpeggio` stays empty, no theme name.
void SetDocumentDefaults(ThemeDocument& doc);

// The chord field of playing position p (0-15): element p/2 of firstHalves (even p) or
// secondHalves.
FieldText& SlotText(ThemeDocument& doc, int position);
const FieldText& SlotText(const ThemeDocument& doc, int position);

// SlotCode 10 x measure + half (10, 11, ... 81) to playing position; -1 for any other code.
int SlotCodePosition(int slotCode);
