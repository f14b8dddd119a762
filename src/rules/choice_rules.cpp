/*
 * Keeps the three radio tables as constant data and searches them in either direction. The key
 * table is written out by hand, while the meter and range tables are computed at compile time from
 * the same id formulas the dialog templates use.
 */
#include "rules/choice_rules.h"

#include <array>

#include "document/letters.h"
#include "document/meters.h"
#include "rules/dialog_template.h"

namespace {

// A minor key's value is that of the major key in the same row plus 12: G major is 7, so E minor
// beside it is 19. The major ids do not run in row order (1457, 1450, 1456), so no value can be
// derived from an id.
constexpr RadioValue kKeyRadios[] = {
    // major column, top to bottom
    {1443, 0},
    {1444, 7},
    {1445, 2},
    {1446, 9},
    {1447, 4},
    {1448, 11},
    {1457, 6},
    {1450, 1},
    {1451, 8},
    {1452, 3},
    {1453, 10},
    {1456, 5},
    // minor column, top to bottom
    {1458, 12},
    {1459, 19},
    {1460, 14},
    {1461, 21},
    {1462, 16},
    {1463, 23},
    {1464, 18},
    {1465, 13},
    {1466, 20},
    {1467, 15},
    {1468, 22},
    {1469, 17},
};

constexpr std::array<RadioValue, kMeterCount> MakeMeterRadios() {
    std::array<RadioValue, kMeterCount> table{};
    for (int meter = 0; meter < kMeterCount; ++meter)
        table[meter] = {MeterRadioId(meter), meter};
    return table;
}

constexpr std::array<RadioValue, kMeterCount> kMeterRadios = MakeMeterRadios();

constexpr std::array<RadioValue, 56> MakeRangeRadios() {
    std::array<RadioValue, 56> table{};
    for (int letter = 0; letter < 7; ++letter) {
        for (int octave = 0; octave < 8; ++octave) {
            // Letter 5 (A) with octave 4 gives radio 1810 + 40 + 4 = 1854 and note 12 * 5 + 9 =
            // 69.
            table[8 * letter + octave] = {1810 + 8 * letter + octave,
                                          12 * (octave + 1) + kLetterPitchClass[letter]};
        }
    }
    return table;
}

constexpr std::array<RadioValue, 56> kRangeRadios = MakeRangeRadios();

}  // namespace

std::span<const RadioValue> KeyRadios() {
    return kKeyRadios;
}
std::span<const RadioValue> MeterRadios() {
    return kMeterRadios;
}
std::span<const RadioValue> RangeRadios() {
    return kRangeRadios;
}

int RadioForValue(std::span<const RadioValue> table, int value) {
    for (const RadioValue& entry : table) {
        if (entry.value == value) return entry.radio;
    }
    return 0;
}

std::optional<int> ValueForRadio(std::span<const RadioValue> table, int radio) {
    for (const RadioValue& entry : table) {
        if (entry.radio == radio) return entry.value;
    }
    // Zero could not stand for "no choice" here, because it is the stored value of C major.
    return std::nullopt;
}
