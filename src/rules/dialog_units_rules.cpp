/*
 * Turns dialog units into pixels: the base units come from measured font metrics, and both axes
 * share one rounded multiply-and-divide.
 */
#include "rules/dialog_units_rules.h"

#include <cstdint>

DialogBaseUnits BaseUnitsFromMetrics(int lettersWidth, int fontHeight) {
    // A total of 338 gives 13, then 14 / 2 = 7: the average of 6.5 rounded up.
    return {(lettersWidth / 26 + 1) / 2, fontHeight};
}

int MulDiv(int value, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    // Half the divisor is added before dividing: 5 units at base 7 give 35 + 2 = 37, and 37 / 4 =
    // 9.
    const std::int64_t half = (denominator < 0 ? -denominator : denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = (product < 0 ? -product : product) + half;
    const std::int64_t quotient = magnitude / (denominator < 0 ? -denominator : denominator);
    return static_cast<int>(negative ? -quotient : quotient);
}

int DialogUnitsToPixelsX(int dialogUnits, DialogBaseUnits base) {
    return MulDiv(dialogUnits, base.x, 4);
}

int DialogUnitsToPixelsY(int dialogUnits, DialogBaseUnits base) {
    return MulDiv(dialogUnits, base.y, 8);
}
