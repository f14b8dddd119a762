// The tooltips of the main window's cells, built from the document without any widget: for a
// chord cell its related key, label, chord name and notes; for a program cell the instrument; for
// a velocity cell the part it sets. All texts are UTF-8; an empty text shows no tooltip.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "document/theme_document.h"
#include "harmony/harmony_types.h"

struct CellTooltips {
    std::string chord[kSlotCount];
    std::string bassProgram;
    std::string trebleProgram;
    std::string trebleVelocity;
    std::string bassVelocity;
};

// How a chord cell's tooltip names its chord on its second line: by its name (as it always did),
// by its Roman numeral in the key (harmony/chord_numeral.h), or by its name as written for a B♭,
// E♭ or F instrument, followed by the instrument ("D7/F♯ (B♭管)").
enum class ChordNaming { Names, Numerals, Bb, Eb, F };
inline constexpr int kChordNamingCount = 5;

// Any thread. The related key's name as the chord dialog shows it: "主調" ... "同主調".
std::string_view RelatedKeyName(RelatedKey related);

// Any thread. "属調 V7/1", "D7/F♯" and "F♯3 D4 F♯4 A4 C4" on three lines: the chord as the next
// Play sounds it in block mode. `frame` and `held` are the engine's frame and the slot's
// resolution; the frame is first placed from the document's range note, as Play does. Empty for an
// empty slot.
std::string ChordCellTooltip(const ThemeDocument& doc, int position, const PitchFrame& frame,
                             const ResolvedSlot& held, ChordNaming naming = ChordNaming::Names);

// Window thread. Rewrites every tooltip from the document.
void BuildCellTooltips(const ThemeDocument& doc, const PitchFrame& frame,
                       std::span<const ResolvedSlot, kSlotCount> resolved, CellTooltips& tips,
                       ChordNaming naming = ChordNaming::Names);
