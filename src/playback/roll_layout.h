// A take's piano roll on a page of pixels: times to x (a fixed width a measure of the first
// bar), pitches to y (one row a semitone over the notes' range, at least two octaves), the
// slots' columns under a header that holds their names and the bar numbers. The window paints
// what this gives and nothing else.
#pragma once

#include <vector>

#include "playback/take_roll.h"

struct RollBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct RollPage {
    int measureWidth = 160;  // pixels a bar of the first bar's length
    int headerHeight = 36;   // the slots' names and the bar numbers, above the rows
    int height = 300;        // the whole page, header included
};

struct LaidNote {
    RollBox box;
    NoteRole role = NoteRole::Outside;
};

struct LaidSlot {
    RollBox column;  // the slot's span, header included
    RollBox name;    // the header's part of it, where its chord name goes
    int slot = 0;    // playing position 0-15
};

struct LaidBar {
    int x = 0;
    int measure = 0;
};

struct LaidRow {
    int y = 0;  // the top of the row
    int height = 0;
    int note = 0;
};

struct RollLayout {
    int width = 0;
    int height = 0;
    int lowNote = 0;  // the lowest and highest rows
    int highNote = 0;
    std::vector<LaidSlot> columns;
    std::vector<LaidBar> bars;
    std::vector<LaidRow> octaves;  // the rows of the Cs, for their lines
    std::vector<LaidNote> notes;
};

// Any thread.
RollLayout LayOutRoll(const TakeRoll& roll, const RollPage& page);
