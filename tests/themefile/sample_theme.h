// A theme whose 25 fields all differ, two of them filled to capacity, and its file text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "document/document_fields.h"
#include "document/theme_document.h"

inline ThemeDocument SampleTheme() {
    ThemeDocument doc;
    doc.key.set("13");
    doc.meter.set("5");
    doc.bpm.set("90");
    doc.bassProgram.set("33");
    doc.trebleProgram.set("49");
    doc.arpeggio.set("1");
    const char* first[kMeasureCount] = {"O1/0",   "O6/0", "O4/0",  "O27/1",
                                        "DR77/3", "P4/0", "D57/1", "0"};
    const char* second[kMeasureCount] = {
        "O5/1",  "O3/1",  "O1/1",  "O57/0",
        "SR2/1", "R57/0", "S47/2", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012"};
    for (int m = 0; m < kMeasureCount; ++m) {
        doc.firstHalves[m].set(first[m]);
        doc.secondHalves[m].set(second[m]);
    }
    doc.rangeNote.set("67");
    doc.trebleVelocity.set("123456789");
    doc.bassVelocity.set("100");
    return doc;
}

// The file: measure 1 first half, measure 1 second half, measure 2 first half, and so on.
inline const std::string kSampleThemeText =
    "13\r\n5\r\n90\r\n33\r\n49\r\n1\r\n"
    "O1/0\r\nO5/1\r\nO6/0\r\nO3/1\r\nO4/0\r\nO1/1\r\nO27/1\r\nO57/0\r\n"
    "DR77/3\r\nSR2/1\r\nP4/0\r\nR57/0\r\nD57/1\r\nS47/2\r\n0\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ012\r\n"
    "67\r\n123456789\r\n100";

// Every one of the 25 fields, for comparing two documents field by field.
inline void ExpectSameFields(const ThemeDocument& a, const ThemeDocument& b) {
    for (int k = 0; k < kDocumentFieldCount; ++k) {
        EXPECT_EQ(FieldTextAt(a, k), FieldTextAt(b, k))
            << FieldAt(const_cast<ThemeDocument&>(a), k).name;
    }
}
