// Which document field each of the 25 theme-file tokens holds, shared by the writer and the reader.
#pragma once

#include <cstddef>
#include <string_view>

#include "document/theme_document.h"

inline constexpr int kThemeTokenCount = 25;

// One field's storage: its bytes and how many of them a text may fill (the terminator excluded).
struct FieldSlot {
    char* bytes;
    std::size_t maxLength;
};

// Any thread. Token k (0-24): key, meter, bpm, bass program, treble program, arpeggio, the sixteen
// chord slots in playing order, range note, treble velocity, bass velocity. k must be 0-24.
FieldSlot TokenField(ThemeDocument& doc, int k);
// Any thread. The text of token k, never longer than its field allows.
std::string_view TokenText(const ThemeDocument& doc, int k);
