// The text a proposed progression is listed with: its sixteen chords named as the chord cells'
// tooltips name them, two slots to a measure of block chords, four measures to a line.
#pragma once

#include <array>
#include <string>

#include "document/theme_document.h"
#include "harmony/harmony_types.h"

// Any thread. "C  C | F  G7 | …", a line break after the eighth slot, in UTF-8 for the codes in key 0-23 (any other as key 0), the
// frame placed from the document's range note as the tooltips place it; an empty slot is "-".
std::string ProgressionNamesText(const std::array<std::string, kSlotCount>& codes, int key,
                                 const ThemeDocument& doc, const PitchFrame& frame);
