// The chord dialog's reading of stored codes into radios and its building of codes from radios.
#include "rules/chord_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReadingCase {
    const char* code;
    ChordSelection expected;
};

TEST(ChordRules, ReadsStoredCodesIntoRadios) {
    const ReadingCase cases[] = {
        {"O57/1", {1302, 1320, 1323, false}},   // 主調, Ⅴ7, 第一転回形
        {"DR6/0", {1306, 1314, 1326, false}},   // the two-letter prefix wins over D
        {"SR77/3", {1307, 1322, 1325, false}},  // SR, Ⅶ7, 第三転回形
        {"P2/2", {1308, 1310, 1324, false}},
        {"O7/1", {1302, 1315, 1323, false}},  // 7 as the degree, not as a seventh
        {"5/1", {0, 1313, 1323, false}},      // no prefix
        {"0", {}},                            // the empty code checks nothing
        {"", {}},
        {"D", {1303, 0, 0, false}},
        {"O5", {1302, 1313, 0, false}},       // ends before the separator
        {"O5/", {1302, 1313, 0, false}},      // ends after it
        {"O5x2", {1302, 1313, 1324, false}},  // the separator is skipped unseen
        {"S8/1", {1304, 0, 0, false}},        // 8 is no degree; the reading stays on it
        {"R4/9", {1305, 1312, 0, false}},
        {"X3/3", {0, 0, 1325, false}},  // no prefix, no degree: "3" is read after X
    };
    for (const ReadingCase& c : cases) {
        EXPECT_EQ(ReadChordSelection(c.code), c.expected) << c.code;
    }
}

TEST(ChordRules, BuildsCodesWithDefaultsAndClear) {
    EXPECT_EQ(BuildChordCode({}).view(), "O1/0");
    EXPECT_EQ(BuildChordCode({1302, 1320, 1323, false}).view(), "O57/1");
    EXPECT_EQ(BuildChordCode({0, 1313, 1323, false}).view(), "O5/1");
    EXPECT_EQ(BuildChordCode({1306, 1322, 1325, false}).view(), "DR77/3");  // the longest
    EXPECT_EQ(BuildChordCode({1308, 0, 0, false}).view(), "P1/0");
    EXPECT_EQ(BuildChordCode({0, 0, 1324, false}).view(), "O1/2");
    EXPECT_EQ(BuildChordCode({1306, 1322, 1325, true}).view(), "0");  // クリア overrides all
    EXPECT_EQ(BuildChordCode({0, 0, 0, true}).view(), "0");
}

TEST(ChordRules, EveryFullSelectionSurvivesBuildingAndReading) {
    for (int related = 1302; related <= 1308; ++related) {
        for (int degree = 1309; degree <= 1322; ++degree) {
            for (int inversion = 1323; inversion <= 1326; ++inversion) {
                const ChordSelection selection{related, degree, inversion, false};
                const BuiltChordCode code = BuildChordCode(selection);
                EXPECT_EQ(ReadChordSelection(code.view()), selection) << code.c_str();
            }
        }
    }
}

TEST(ChordRules, InitialSelectionReadsTheSlotOfTheSlotCode) {
    ThemeDocument doc;
    SetDocumentDefaults(doc);
    doc.firstHalves[2].set("O57/1");    // slot code 30
    doc.secondHalves[2].set("DR6/0");   // slot code 31
    doc.secondHalves[7].set("SR77/3");  // slot code 81

    EXPECT_EQ(InitialChordSelection(doc, 30), (ChordSelection{1302, 1320, 1323, false}));
    EXPECT_EQ(InitialChordSelection(doc, 31), (ChordSelection{1306, 1314, 1326, false}));
    EXPECT_EQ(InitialChordSelection(doc, 81), (ChordSelection{1307, 1322, 1325, false}));
    EXPECT_EQ(InitialChordSelection(doc, 10), ChordSelection{});
    for (int notASlot : {0, 9, 12, 39, 90, -30}) {
        EXPECT_EQ(InitialChordSelection(doc, notASlot), ChordSelection{}) << notASlot;
    }
}

}  // namespace
