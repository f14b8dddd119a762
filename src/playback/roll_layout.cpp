/*
 * Turns a take's notes, slots and bars into pixel boxes: first the horizontal scale, then the
 * range of rows, then the boxes, which need both. Widths and heights are differences of rounded
 * edges, so neighbours meet without gaps.
 */
#include "playback/roll_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinRows = 25;     // two octaves
constexpr int kMarginRows = 2;   // free rows above and below the notes
constexpr int kMinNoteWidth = 3;

}  // namespace

RollLayout LayOutRoll(const TakeRoll& roll, const RollPage& page) {
    RollLayout out;
    const double scale =
        static_cast<double>(page.measureWidth) / std::max(roll.ticksPerMeasure, 1);
    auto x = [scale](std::int64_t at) { return static_cast<int>(std::lround(at * scale)); };
    out.width = std::max(x(roll.length), page.measureWidth);

    int low = 127, high = 0;
    for (const RollNote& n : roll.notes) {
        low = std::min(low, n.note);
        high = std::max(high, n.note);
    }
    // Without notes the loop leaves low at 127 and high at 0, so both are set to one note to get a
    // valid range.
    if (roll.notes.empty()) low = high = 60;
    low -= kMarginRows;
    high += kMarginRows;
    // Notes 60 to 64 widen to 58 to 66, which is 9 rows, so 16 are missing: 8 go below and 8
    // above, giving 50 to 74. Of an odd number the extra row goes on top.
    const int missing = kMinRows - (high - low + 1);
    if (missing > 0) {
        low -= missing / 2;
        high += missing - missing / 2;
    }
    out.lowNote = low;
    out.highNote = high;
    const int rows = high - low + 1;
    // At least one pixel a row, so that no row gets a height of zero on a low page.
    const int rowsHeight = std::max(page.height - page.headerHeight, rows);
    out.height = page.headerHeight + rowsHeight;
    // Row r from the top spans [top(r), top(r + 1)): the rows share the height to the pixel.
    auto top = [&](int note) { return page.headerHeight + (high - note) * rowsHeight / rows; };

    for (const RollSlot& s : roll.spans) {
        LaidSlot slot;
        slot.slot = s.slot;
        slot.column = {x(s.start), 0, x(s.end) - x(s.start), out.height};
        slot.name = {slot.column.x, 0, slot.column.width, page.headerHeight};
        out.columns.push_back(slot);
    }
    for (const RollBar& b : roll.bars) out.bars.push_back({x(b.at), b.measure});
    for (int note = low; note <= high; ++note) {
        if (note % 12 == 0) out.octaves.push_back({top(note), top(note - 1) - top(note), note});
    }
    for (const RollNote& n : roll.notes) {
        LaidNote laid;
        laid.role = n.role;
        laid.box.x = x(n.start);
        laid.box.width = std::max(x(n.end) - laid.box.x, kMinNoteWidth);
        laid.box.y = top(n.note);
        laid.box.height = top(n.note - 1) - laid.box.y;
        out.notes.push_back(laid);
    }
    return out;
}
