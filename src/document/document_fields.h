// The 25 texts of a document in file order: the one list of fields that the theme file's reader
// and writer, the comparisons and the checks walk.
#pragma once

#include <cstddef>
#include <string_view>

#include "document/theme_document.h"

inline constexpr int kDocumentFieldCount = 25;

// One field's storage: its bytes, how many of them a text may fill (the terminator excluded) and
// its name for messages.
struct FieldSlot {
    char* bytes;
    std::size_t maxLength;
    const char* name;
};

// Any thread. Field k (0-24): key, meter, bpm, bass program, treble program, arpeggio, the sixteen
// chord slots in playing order, range note, treble velocity, bass velocity. k must be 0-24.
FieldSlot FieldAt(ThemeDocument& doc, int k);
// Any thread. The text of field k, never longer than the field allows.
std::string_view FieldTextAt(const ThemeDocument& doc, int k);
// Any thread. Whether every field ends within its capacity with nothing but zeros after its text.
bool FieldIsClean(const ThemeDocument& doc, int k);
