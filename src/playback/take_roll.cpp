#include "playback/take_roll.h"

#include <algorithm>

#include "playback/take_grid.h"

TakeRoll TakeRollOf(const Take& take, std::span<const SlotTones, kSlotCount> tones,
                    const SlotTones& keyTones) {
    TakeRoll roll;
    const std::vector<GridTick> ticks = GridTicks(take);
    std::int64_t end = 0;
    const std::vector<LeadSheetNote> played = PlayedNotes(take, ticks, end);
    roll.ticksPerMeasure = StartTick(ticks).grid.ticksPerMeasure;

    // A slot begins where a tick struck it: every block tick, an arpeggio's first step (a loop
    // of one slot strikes it again each measure). A tick of a take without one strikes nothing.
    roll.bars.push_back({0, 0});
    int measure = 0;
    std::int64_t lastBarLength = roll.ticksPerMeasure;
    for (const GridTick& t : ticks) {
        if (t.position < 0) continue;  // before the kept part of a cut take
        if (t.barStart && t.position > roll.bars.back().at) {
            roll.bars.push_back({t.position, ++measure});
            lastBarLength = t.grid.ticksPerMeasure;
        }
        if (t.slot < 0) continue;
        if (!t.arpeggio || t.barStart || roll.spans.empty()) {
            if (!roll.spans.empty()) roll.spans.back().end = t.position;
            roll.spans.push_back({t.position, t.position, t.slot});
        }
        roll.spans.back().end = t.position + t.grid.ticksPerStep;
    }
    end = std::max(end, roll.spans.empty() ? std::int64_t{0} : roll.spans.back().end);
    // Bars go on past the last tick up to the take's end.
    while (roll.bars.back().at + lastBarLength < end) {
        roll.bars.push_back({roll.bars.back().at + lastBarLength, ++measure});
    }
    roll.length = roll.bars.back().at + lastBarLength;

    for (const LeadSheetNote& n : played) {
        RollNote note{n.start, n.end, n.note, -1, NoteRole::Outside};
        const auto after =
            std::upper_bound(roll.spans.begin(), roll.spans.end(), n.start,
                             [](std::int64_t at, const RollSlot& s) { return at < s.start; });
        if (after != roll.spans.begin()) note.slot = after[-1].slot;
        note.role = RoleOf(n.note, note.slot >= 0 ? tones[note.slot] : keyTones);
        roll.notes.push_back(note);
    }
    return roll;
}
