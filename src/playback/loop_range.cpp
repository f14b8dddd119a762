/*
 * Edits the engine's inclusive slot bounds under the playback lock and derives the next slot, the
 * last-measure test and the pass length from them. Both setters leave first no greater than last,
 * which the lock-held readers rely on without checking.
 */
#include "playback/loop_range.h"

#include <algorithm>
#include <mutex>

#include "playback/playback_lock.h"

namespace {

int Clamped(int position) {
    return std::clamp(position, 0, kSlotCount - 1);
}

}  // namespace

void SetLoopStart(Engine& engine, int position) {
    const PlaybackLockHold locked(engine);
    LoopRange& range = engine.range;
    range.first = Clamped(position);
    // With 2 to 5 set, a start at 9 gives 9 to 15.
    if (range.last < range.first) range.last = kSlotCount - 1;
}

void SetLoopEnd(Engine& engine, int position) {
    const PlaybackLockHold locked(engine);
    LoopRange& range = engine.range;
    range.last = Clamped(position);
    if (range.first > range.last) range.first = 0;
}

void ClearLoopRange(Engine& engine) {
    const PlaybackLockHold locked(engine);
    engine.range = LoopRange{};
}

LoopRange LoopRangeOf(Engine& engine) {
    const PlaybackLockHold locked(engine);
    return engine.range;
}

bool IsWholeLoop(const LoopRange& range) {
    return range.first == 0 && range.last == kSlotCount - 1;
}

int NextSlot(const Engine& engine, int slot) {
    const LoopRange& range = engine.range;
    if (slot >= range.last || slot + 1 < range.first) return range.first;
    return slot + 1;
}

bool InLastMeasure(const Engine& engine, int slot, bool arpeggio) {
    const int last = engine.range.last;
    // Block slots pair into measures by halving: with last at 7, slots 6 and 7 both give 3.
    return arpeggio ? slot == last : slot / 2 == last / 2;
}

int SlotsPerPass(const Engine& engine) {
    return engine.range.last - engine.range.first + 1;
}
