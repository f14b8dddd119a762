// The entries of "候補" in a chord cell's right-click menu: the codes that could fill the slot,
// best first, each with its name as the cell's tooltip spells it.
#pragma once

#include <string>
#include <vector>

#include "document/theme_document.h"
#include "harmony/harmony_types.h"

struct SuggestionEntry {
    std::string code;  // as the theme file writes it: "D57/0"
    std::string text;  // UTF-8: "D7\t属調 V7", the name and, after a tab, the related key and label
};

// Any thread. The entries for playing position 0-15 (none for another position); `frame` is the
// engine's frame, placed anew from the document's range note as the tooltips place it.
std::vector<SuggestionEntry> SlotSuggestionEntries(const ThemeDocument& doc,
                                                   const PitchFrame& frame, int position);
