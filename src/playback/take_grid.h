// A take on the theme's beat grid, as its .mid, its lead sheet and its piano roll place it: times
// become file ticks (480 a quarter), the take's first tick on the second bar line, so the first
// bar holds what was played just before Play. Between two ticks a time is placed by its share of
// the time between them; before the first and after the last, by the tick period.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/lead_sheet.h"
#include "playback/midi_grid.h"
#include "playback/takes.h"

// One tick of the take on the file's grid.
struct GridTick {
    std::int64_t timeNs = 0;
    std::int64_t periodNs = 0;
    std::int64_t position = 0;  // file ticks
    MidiGrid grid;
    bool barStart = false;
    bool arpeggio = false;
    int slot = -1;  // the playing position it struck, -1 for the tick a take without one assumes
};

// Any thread. A block or arpeggio tick.
bool IsTick(const TakeEvent& event);
// Any thread. The settings in force at `timeNs` (the first ones before any); null for none.
const TakeSettings* SettingsAt(const Take& take, std::int64_t timeNs);
// Any thread. The ticks with their file positions: the anchor tick (the first, or for a take cut
// at the front the first at a bar line) sits one bar into the file. A take without a tick gets
// one where its first would have come, on the grid of its settings.
std::vector<GridTick> GridTicks(const Take& take);
// Any thread. The file position of a time.
std::int64_t PositionOf(const std::vector<GridTick>& ticks, std::int64_t timeNs);
// Any thread. The tick in force at the file's start: the last at or before position 0.
const GridTick& StartTick(const std::vector<GridTick>& ticks);
// Any thread. The notes played on the keyboard (from the file's start on), by start; `end` is
// the take's end on the grid, or the last event's position if that is later, and a note still
// held ends there.
std::vector<LeadSheetNote> PlayedNotes(const Take& take, const std::vector<GridTick>& ticks,
                                       std::int64_t& end);
