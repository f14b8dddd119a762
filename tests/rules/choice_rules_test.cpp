// The key, meter and range radio tables.
#include "rules/choice_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "document/meters.h"
#include "rules/dialog_template.h"

namespace {

TEST(ChoiceRules, KeyRadios) {
    const struct {
        int key;
        int radio;
    } cases[] = {
        {0, 1443},   // ハ major, top of the major column
        {9, 1446},   // イ major
        {6, 1457},   // 嬰ヘ major, the row after ロ
        {5, 1456},   // ヘ major, the bottom row
        {12, 1458},  // イ minor
        {15, 1467},  // ハ minor
        {23, 1463},  // 嬰ト minor
        {17, 1469},  // ニ minor, the bottom row
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RadioForValue(KeyRadios(), c.key), c.radio) << c.key;
        EXPECT_EQ(ValueForRadio(KeyRadios(), c.radio), c.key) << c.radio;
    }
    for (int noKey : {-1, 24, 100}) EXPECT_EQ(RadioForValue(KeyRadios(), noKey), 0) << noKey;
    for (int unused : {0, 1449, 1454, 1455, 1470}) {
        EXPECT_EQ(ValueForRadio(KeyRadios(), unused), std::nullopt) << unused;
    }

    std::set<int> keys, radios;
    for (const RadioValue& entry : KeyRadios()) {
        keys.insert(entry.value);
        radios.insert(entry.radio);
    }
    EXPECT_EQ(keys.size(), 24u);
    EXPECT_EQ(*keys.begin(), 0);
    EXPECT_EQ(*keys.rbegin(), 23);
    EXPECT_EQ(radios.size(), 24u);
}

TEST(ChoiceRules, MeterRadiosIncludeSixFour) {
    for (int meter = 0; meter <= 9; ++meter) {
        EXPECT_EQ(RadioForValue(MeterRadios(), meter), 1503 + meter);
        EXPECT_EQ(ValueForRadio(MeterRadios(), 1503 + meter), meter);
    }
    EXPECT_EQ(RadioForValue(MeterRadios(), 10), 0);
    EXPECT_EQ(RadioForValue(MeterRadios(), -1), 0);
}

// The meter dialog's radios are the meter table's, and a longer table still gives every meter an
// id no other control of the dialog has.
TEST(ChoiceRules, MeterRadioIdsLeaveRoomForMoreMeters) {
    std::set<int> radios;
    std::set<int> others;
    for (const DialogControl& control : kMeterTemplate.controls) {
        (control.kind == DialogControlKind::Radio ? radios : others).insert(control.id);
    }
    std::set<int> table;
    for (const RadioValue& entry : MeterRadios()) table.insert(entry.radio);
    EXPECT_EQ(radios, table);
    EXPECT_EQ(table.size(), static_cast<std::size_t>(kMeterCount));
    std::set<int> ids;
    for (int meter = 0; meter < kMeterCount + 40; ++meter) {
        SCOPED_TRACE(meter);
        const int id = MeterRadioId(meter);
        EXPECT_TRUE(ids.insert(id).second);
        EXPECT_EQ(others.count(id), 0u);
    }
}

TEST(ChoiceRules, RangeRadiosOfferTheNaturalNotes) {
    const struct {
        int note;
        int radio;
    } cases[] = {
        {12, 1810},   // C0
        {60, 1814},   // C4, the default
        {45, 1852},   // A2
        {69, 1854},   // A4
        {107, 1865},  // B7
        {65, 1838},   // F4
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RadioForValue(RangeRadios(), c.note), c.radio) << c.note;
        EXPECT_EQ(ValueForRadio(RangeRadios(), c.radio), c.note) << c.radio;
    }
    for (int notOffered : {0, 11, 61, 70, 108, 120}) {
        EXPECT_EQ(RadioForValue(RangeRadios(), notOffered), 0) << notOffered;
    }
    EXPECT_EQ(RangeRadios().size(), 56u);
}

}  // namespace
