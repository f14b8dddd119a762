/*
 * Turns a take's events into ticks with file positions, then places times and notes by that list.
 * GridTicks has to run first: its result is never empty, and the other position functions rely on
 * that when they take the front or the nearest tick. PositionOf converts a time by the ticks
 * around it, and PlayedNotes calls it for each event while pairing strikes with releases.
 */
#include "playback/take_grid.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Any thread. A theme without a step period plays no tick; its input still gets a grid: 4/4 at
// 120 beats a minute.
MidiGrid FallbackGrid(int& periodMs) {
    // Half a measure of 4/4 in 1000 ms is 500 ms a quarter, hence 120 a minute.
    periodMs = 1000;
    MidiGrid grid;
    MidiGridFor(8, false, periodMs, grid);
    return grid;
}

}  // namespace

bool IsTick(const TakeEvent& event) {
    return event.source == TakeSource::BlockTick || event.source == TakeSource::ArpeggioTick;
}

// The scan keeps the last match, so the settings must be in time order. The pointer is into
// `take`.
const TakeSettings* SettingsAt(const Take& take, std::int64_t timeNs) {
    const TakeSettings* found = take.settings.empty() ? nullptr : &take.settings.front();
    for (const TakeSettings& s : take.settings) {
        if (s.timeNs <= timeNs) found = &s;
    }
    return found;
}

std::vector<GridTick> GridTicks(const Take& take) {
    std::vector<GridTick> ticks;
    for (const TakeEvent& e : take.events) {
        if (!IsTick(e)) continue;
        const bool arpeggio = e.source == TakeSource::ArpeggioTick;
        GridTick tick;
        tick.timeNs = e.timeNs;
        // At least 1 ms, because PositionOf divides by this.
        tick.periodNs = std::int64_t{std::max(e.periodMs, 1)} * 1'000'000;
        // A tick event carries its meter in `status`, its slot in `data1` and an arpeggio's step
        // in `data2`. A tick without a grid of its own repeats the one before it.
        if (!MidiGridFor(e.status, arpeggio, e.periodMs, tick.grid)) {
            int periodMs = 0;
            tick.grid = ticks.empty() ? FallbackGrid(periodMs) : ticks.back().grid;
        }
        // Two block slots fill a measure, so the even ones open it.
        tick.barStart = arpeggio ? e.data2 == 0 : e.data1 % 2 == 0;
        tick.arpeggio = arpeggio;
        tick.slot = e.data1 % kSlotCount;
        ticks.push_back(tick);
    }
    if (ticks.empty()) {
        // The first tick would have come one period after Play.
        const TakeSettings* s = SettingsAt(take, take.beginNs);
        GridTick tick;
        int periodMs = s != nullptr ? s->periodMs : 0;
        if (s == nullptr || !MidiGridFor(s->meter, s->arpeggio, periodMs, tick.grid)) {
            tick.grid = FallbackGrid(periodMs);
        }
        tick.periodNs = std::int64_t{periodMs} * 1'000'000;
        tick.timeNs = take.beginNs + tick.periodNs;
        tick.barStart = true;
        ticks.push_back(tick);
    }
    std::size_t anchor = 0;
    if (take.cut) {
        const auto bar =
            std::find_if(ticks.begin(), ticks.end(), [](const GridTick& t) { return t.barStart; });
        if (bar != ticks.end()) anchor = static_cast<std::size_t>(bar - ticks.begin());
    }
    ticks[anchor].position = ticks[anchor].grid.ticksPerMeasure;
    // The distance is the earlier tick's step, so a changed meter counts only from the tick that
    // brings it. In 4/4 block mode the positions run 1920, 2880, 3840.
    for (std::size_t j = anchor + 1; j < ticks.size(); ++j) {
        ticks[j].position = ticks[j - 1].position + ticks[j - 1].grid.ticksPerStep;
    }
    // Positions here may fall below 0, where PlayedNotes drops events. The test comes before the
    // decrement, so the unsigned index stops at 0.
    for (std::size_t j = anchor; j-- > 0;) {
        ticks[j].position = ticks[j + 1].position - ticks[j].grid.ticksPerStep;
    }
    return ticks;
}

std::int64_t PositionOf(const std::vector<GridTick>& ticks, std::int64_t timeNs) {
    const auto next =
        std::upper_bound(ticks.begin(), ticks.end(), timeNs,
                         [](std::int64_t t, const GridTick& tick) { return t < tick.timeNs; });
    // A time equal to a tick's belongs to that tick.
    const GridTick& at = next == ticks.begin() ? *next : next[-1];
    double position;
    // 400 ms after a tick at 1920, with the next at 2880 a second later, gives 2304.
    if (next != ticks.begin() && next != ticks.end() && next->timeNs > at.timeNs) {
        position = at.position + static_cast<double>(timeNs - at.timeNs) *
                                     static_cast<double>(next->position - at.position) /
                                     static_cast<double>(next->timeNs - at.timeNs);
    } else {
        position = at.position + static_cast<double>(timeNs - at.timeNs) * at.grid.ticksPerStep /
                                     static_cast<double>(at.periodNs);
    }
    return std::llround(position);
}

// Without a tick at or before 0, as when the first one sits a bar in, this is the first tick. The
// reference lives only as long as `ticks`.
const GridTick& StartTick(const std::vector<GridTick>& ticks) {
    const GridTick* start = &ticks.front();
    for (const GridTick& t : ticks) {
        if (t.position <= 0) start = &t;
    }
    return *start;
}

std::vector<LeadSheetNote> PlayedNotes(const Take& take, const std::vector<GridTick>& ticks,
                                       std::int64_t& end) {
    std::vector<LeadSheetNote> notes;
    end = PositionOf(ticks, take.endNs);
    std::array<std::int64_t, 128> struck;
    struck.fill(-1);
    for (const TakeEvent& e : take.events) {
        const std::int64_t at = PositionOf(ticks, e.timeNs);
        // A note struck before position 0 leaves no start, so its later release adds nothing.
        if (at < 0) continue;
        end = std::max(end, at);
        if (e.source != TakeSource::Input) continue;
        const int kind = e.status & 0xF0;
        if (kind != 0x90 && kind != 0x80) continue;
        std::int64_t& start = struck[e.data1 & 0x7F];
        if (start >= 0) notes.push_back({start, at, e.data1 & 0x7F});
        start = kind == 0x90 && e.data2 > 0 ? at : -1;
    }
    for (int note = 0; note < 128; ++note) {
        if (struck[note] >= 0) notes.push_back({struck[note], end, note});
    }
    // Notes were added as they ended, not as they began.
    std::sort(notes.begin(), notes.end(),
              [](const LeadSheetNote& a, const LeadSheetNote& b) { return a.start < b.start; });
    return notes;
}
