// The chord dialog's radio choices of a stored chord code, and the building of a code from the
// choices: harmony's reader and writer (harmony/chord_code.h) in terms of the dialog's radios. The
// dialog reads more leniently than the resolution does (ReadChordCodeChoices).
#pragma once

#include <string_view>

#include "document/fixed_text.h"
#include "document/theme_document.h"

// Radio ids of the chord dialog.
inline constexpr int kFirstRelatedRadio = 1302;    // 1302-1308: O, D, S, R, DR, SR, P
inline constexpr int kFirstTriadRadio = 1309;      // 1309-1315: degrees 1-7
inline constexpr int kFirstSeventhRadio = 1316;    // 1316-1322: degrees 1-7 with seventh
inline constexpr int kFirstInversionRadio = 1323;  // 1323-1326: "/1", "/2", "/3", "/0"
inline constexpr int kClearRadio = 2000;

// One checked radio id per group, 0 where none is checked.
struct ChordSelection {
    int relatedRadio = 0;
    int degreeRadio = 0;
    int inversionRadio = 0;
    bool clear = false;

    bool operator==(const ChordSelection&) const = default;
};

// Longest built code: DR77/3.
using BuiltChordCode = FixedText<8>;

// Any thread. Reads a stored code left to right into the radios it names.
ChordSelection ReadChordSelection(std::string_view code);
// Any thread. The selection the dialog opens with: the reading of the slot named by `slotCode`,
// nothing for a code that names none of the sixteen slots.
ChordSelection InitialChordSelection(const ThemeDocument& doc, int slotCode);
// Any thread. "0" when clear is checked, otherwise prefix + degree + suffix with the defaults
// "O", "1" and "/0" for a group without a choice. Ids outside a group count as no choice.
BuiltChordCode BuildChordCode(const ChordSelection& selection);
