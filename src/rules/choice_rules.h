// The radio tables of the key, meter and range dialogs: which radio shows which stored value.
#pragma once

#include <optional>
#include <span>

struct RadioValue {
    int radio;
    int value;
};

// Any thread. The 24 keys: major index k on the rows of the circle of fifths, each minor key in
// the row of its relative major.
std::span<const RadioValue> KeyRadios();
// Any thread. The meters of the table, index i on radio MeterRadioId(i) (dialog_template.h).
std::span<const RadioValue> MeterRadios();
// Any thread. The 56 natural notes 12-107: letter L (C..B) and octave digit n on radio
// 1810 + 8L + n.
std::span<const RadioValue> RangeRadios();

// Any thread. The radio of a stored value, 0 when none shows it.
int RadioForValue(std::span<const RadioValue> table, int value);
// Any thread. The value a checked radio writes; empty for an id outside the table (no choice).
std::optional<int> ValueForRadio(std::span<const RadioValue> table, int radio);
