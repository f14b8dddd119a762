// The texts the main window's cells show, built from the document without any widget, so the
// refresh can be tested on its own. All texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "document/fixed_text.h"
#include "document/theme_document.h"

using ChordLabel = FixedText<30>;

// The Roman numeral of the degree, an optional "7" and the inversion: O57/1 shows V7/1.
void ChordCodeLabel(std::string_view code, ChordLabel& label);
// "ハ長調" ... for 0-23, nullptr for any other key.
const char* KeyName(int key);
// "2 / 2" ... for each meter of the table, nullptr for any other meter.
const char* MeterName(int meter);
// "%03d": 1 shows 001.
std::string ProgramNumberText(int program);
// Letter and octave digit (60 shows C4); a black key shows the sharp of the letter below (61 shows
// C#4); an octave outside 0-7 adds no digit; a negative remainder shows an empty text.
std::string RangeNoteName(int rangeNote);

struct CellTexts {
    std::string chord[kSlotCount];
    std::string key;
    std::string meter;
    std::string tempo;
    std::string theme;
    std::string bassProgram;
    std::string trebleProgram;
    bool arpeggioChecked = false;
    std::string rangeNote;
    std::string trebleVelocity;
    std::string bassVelocity;
};

// Rewrites every cell text from the document; the key and meter cells keep their previous text
// when the value has no name.
void BuildCellTexts(const ThemeDocument& doc, CellTexts& cells);
