// Dialog units to pixels.
#include "rules/dialog_units_rules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Only the width goes through a division; the height is taken over as it is, so 12 stays 12.
TEST(DialogUnitsRules, BaseUnitsFromTheLetterWidthsAndHeight) {
    // 52 letters 338 px wide: 338 / 26 = 13, (13 + 1) / 2 = 7.
    const DialogBaseUnits wide = BaseUnitsFromMetrics(338, 12);
    EXPECT_EQ(wide.x, 7);
    EXPECT_EQ(wide.y, 12);
    // 311 / 26 = 11, (11 + 1) / 2 = 6.
    EXPECT_EQ(BaseUnitsFromMetrics(311, 13).x, 6);
}

TEST(DialogUnitsRules, PixelsRoundToTheNearestWithHalvesUp) {
    // Across, a unit is a quarter of base.x; down, it is an eighth of base.y. So 5 units across
    // give 5 * 7 / 4 = 8.75, while 14 down give 14 * 13 / 8 = 22.75.
    const DialogBaseUnits base{7, 13};
    EXPECT_EQ(DialogUnitsToPixelsX(5, base), 9);  // 8.75
    EXPECT_EQ(DialogUnitsToPixelsX(2, base), 4);  // 3.5
    EXPECT_EQ(DialogUnitsToPixelsX(4, base), 7);
    EXPECT_EQ(DialogUnitsToPixelsX(323, base), 565);  // 565.25
    EXPECT_EQ(DialogUnitsToPixelsY(14, base), 23);    // 22.75
    EXPECT_EQ(DialogUnitsToPixelsY(4, base), 7);      // 6.5
    EXPECT_EQ(DialogUnitsToPixelsY(1, base), 2);      // 1.625
    EXPECT_EQ(DialogUnitsToPixelsY(0, base), 0);

    EXPECT_EQ(MulDiv(-2, 7, 4), -4);  // halves away from zero
    EXPECT_EQ(MulDiv(3, 7, -4), -5);
    // INT_MAX * 2 does not fit an int, so the product has to be held in a wider type until the
    // division brings it back into range.
    EXPECT_EQ(MulDiv(INT_MAX, 2, 2), INT_MAX);  // no overflow in the product
    // A zero divisor is answered with -1 instead of a division, so a caller can't tell it from a
    // true result of -1.
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace
