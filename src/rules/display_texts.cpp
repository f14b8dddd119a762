/*
 * Turns the document's stored codes and numbers into the strings the cells show. BuildCellTexts
 * drives the rest: it reads the document's fields, converts the numeric ones with TextToInt and
 * passes them to small formatters that keep no state and can be called alone. A formatter answers
 * a value it has no name for with nullptr or an empty text, and the caller decides what the cell
 * then shows.
 */
#include "rules/display_texts.h"

#include <cstddef>
#include <cstdio>

#include "document/letters.h"
#include "document/meters.h"
#include "harmony/chord_code.h"

namespace {

constexpr const char* kDegreeNumerals[7] = {"I", "II", "III", "IV", "V", "VI", "VII"};

// The two F-sharp names use the hiragana he (U+3078); every other F uses the katakana he (U+30D8).
constexpr const char* kKeyNames[24] = {
    "ハ長調",       "嬰ハ長調", "ニ長調",     "変ホ長調",     "ホ長調",   "\u30D8長調",
    "嬰\u3078長調", "ト長調",   "変イ長調",   "イ長調",       "変ロ長調", "ロ長調",
    "イ短調",       "嬰イ短調", "ロ短調",     "ハ短調",       "嬰ハ短調", "ニ短調",
    "嬰ニ短調",     "ホ短調",   "\u30D8短調", "嬰\u3078短調", "ト短調",   "嬰ト短調",
};

}  // namespace

void ChordCodeLabel(std::string_view code, ChordLabel& label) {
    const ChordCodeReading reading = ReadChordCode(code);
    // append does not check the length, so a longer numeral or suffix needs a larger buffer.
    char text[8] = {};  // at most "VII7/3"
    std::size_t n = 0;
    auto append = [&](std::string_view piece) {
        for (char c : piece) text[n++] = c;
    };
    // Any other character adds no numeral, which also keeps the table index within 0 to 6.
    if (reading.degree >= '1' && reading.degree <= '7')
        append(kDegreeNumerals[reading.degree - '1']);
    if (reading.seventh) append("7");
    if (reading.inversion >= '1' && reading.inversion <= '3') {
        append("/");
        append(std::string_view(&reading.inversion, 1));
    }
    label.set(std::string_view(text, n));
}

const char* KeyName(int key) {
    return key >= 0 && key <= 23 ? kKeyNames[key] : nullptr;
}

const char* MeterName(int meter) {
    const Meter* known = MeterAt(meter);
    return known != nullptr ? known->text : nullptr;
}

std::string ProgramNumberText(int program) {
    // An int takes at most 11 characters with its sign, so 16 bytes hold it and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%03d", program);
    return text;
}

std::string RangeNoteName(int rangeNote) {
    const int remainder = rangeNote % 12;  // truncating
    // The remainder takes the sign of the number: -1 gives -1 and stops here, while -12 gives 0,
    // goes on with octave -2 and shows a letter without a digit.
    if (remainder < 0) return {};
    // A white key's letter, or the sharp of the letter below.
    std::string name = kLetterNames[PlainLetter(remainder)];
    if (!IsNaturalPitchClass(remainder)) name += '#';
    const int octave = rangeNote / 12 - 1;
    if (octave >= 0 && octave <= 7) name += static_cast<char>('0' + octave);
    return name;
}

void BuildCellTexts(const ThemeDocument& doc, CellTexts& cells) {
    for (int p = 0; p < kSlotCount; ++p) {
        ChordLabel label;
        ChordCodeLabel(SlotText(doc, p).view(), label);
        cells.chord[p] = label.view();
    }
    if (const char* name = KeyName(TextToInt(doc.key))) cells.key = name;
    if (const char* name = MeterName(TextToInt(doc.meter))) cells.meter = name;
    cells.bassProgram = ProgramNumberText(TextToInt(doc.bassProgram));
    cells.trebleProgram = ProgramNumberText(TextToInt(doc.trebleProgram));
    // A std::string must not be assigned a null pointer, so a document without a theme name shows
    // an empty cell.
    cells.theme = doc.themeName != nullptr ? doc.themeName : "";
    cells.tempo = doc.bpm.view();
    cells.arpeggioChecked = TextToInt(doc.arpeggio) != 0;
    cells.rangeNote = RangeNoteName(TextToInt(doc.rangeNote));
    cells.trebleVelocity = doc.trebleVelocity.view();
    cells.bassVelocity = doc.bassVelocity.view();
}
