// A take as a piano roll over the loop's chord grid, on the grid its .mid and lead sheet use
// (take_grid.h): the bar lines numbered from the take's first tick (bar 0 holds what was played
// just before Play), the span of every slot as the ticks struck it (half a measure in block mode,
// a whole one in arpeggio mode), and the notes played on the keyboard, each with its role in the
// slot its start falls in. The window draws it (roll_layout.h places it on a page).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "document/theme_document.h"
#include "harmony/note_roles.h"
#include "playback/takes.h"

struct RollBar {
    std::int64_t at = 0;  // file ticks
    int measure = 0;      // 1 at the take's first tick
};

struct RollSlot {
    std::int64_t start = 0;  // file ticks
    std::int64_t end = 0;
    int slot = 0;  // playing position 0-15
};

struct RollNote {
    std::int64_t start = 0;  // file ticks
    std::int64_t end = 0;
    int note = 60;   // MIDI note number
    int slot = -1;   // the playing position of the slot it falls in, -1 before the first
    NoteRole role = NoteRole::Outside;
};

struct TakeRoll {
    std::int64_t length = 0;          // file ticks, up to the bar line after the take's end
    int ticksPerMeasure = 0;          // of the first bar: the unit of the time axis
    std::vector<RollBar> bars;        // by time, the first at 0
    std::vector<RollSlot> spans;      // by time
    std::vector<RollNote> notes;      // by start
};

// Any thread. `tones` are the sixteen slots' tones (SlotTonesOf their names); `keyTones` those of
// a note played before the first slot (the key's scale).
TakeRoll TakeRollOf(const Take& take, std::span<const SlotTones, kSlotCount> tones,
                    const SlotTones& keyTones);
