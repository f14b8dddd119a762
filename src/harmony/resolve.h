// Turning the sixteen chord codes into chord notes, note counts, bass notes and inversions.
#pragma once

#include <string_view>

#include "document/theme_document.h"
#include "harmony/chord_code.h"
#include "harmony/harmony_types.h"

// Puts the chord (all zeros for no chord) into the slot as the reading says: chord and count
// always, bass and inversion only for an inversion digit.
void ApplyCodeReading(const ChordCodeReading& reading, const DegreeChord& chord,
                      ResolvedSlot& slot);

// Replaces the resolved slot at playing position 0-15 (any other position: nothing) from the key
// tables, as ApplyCodeReading does.
void ResolveSlot(ResolvedSlots& slots, const KeyTables& tables, int position,
                 std::string_view code);
// BuildKeyTables(the document's key) from the frame, then ResolveSlot for p = 0..15.
void ResolveProgression(ResolvedSlots& slots, KeyTables& tables, const PitchFrame& frame,
                        const ThemeDocument& doc);
