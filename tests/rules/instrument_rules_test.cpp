// The instrument list.
#include "rules/instrument_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The count is asserted first because the fixed indexes below, up to 127, would otherwise read
// past a shorter list.
TEST(InstrumentRules, HoldsTheHundredAndTwentyEightPrograms) {
    const auto names = InstrumentNames();
    ASSERT_EQ(names.size(), 128u);
    EXPECT_STREQ(names[0], "001 - Acoustic Piano");
    EXPECT_STREQ(names[24], "025 - Acoustic Guitar (Nylon)");
    EXPECT_STREQ(names[40], "041 - Violin");
    EXPECT_STREQ(names[87], "088 - Lead 8 (Bass + Lead)");
    EXPECT_STREQ(names[103], "104 - FX 8 (Sci-Fi)");
    EXPECT_STREQ(names[127], "128 - Gunshot");
    for (std::size_t i = 0; i < names.size(); ++i) {
        char number[24];
        // List index i holds program i + 1, so index 24 must begin with "025 - ".
        std::snprintf(number, sizeof number, "%03zu - ", i + 1);
        const std::string name = names[i];
        // With position 0, rfind can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(name.rfind(number, 0), 0u) << name;  // numbered in list order
        // Entry 25, "025 - Acoustic Guitar (Nylon)", reaches this bound exactly.
        EXPECT_LE(name.size(), 29u) << name;
    }
}

// The index is the program less one. Programs 0 and 129 would give -1 and 128, just outside the
// list, so they select nothing.
TEST(InstrumentRules, StoredProgramSelectsItsListIndex) {
    EXPECT_EQ(InstrumentListIndex(1), 0);
    EXPECT_EQ(InstrumentListIndex(41), 40);
    EXPECT_EQ(InstrumentListIndex(128), 127);
    for (int outside : {0, -1, 129, 1000}) EXPECT_EQ(InstrumentListIndex(outside), std::nullopt);
}

}  // namespace
