// The loop range: a run of slots in playing order that playback loops over instead of all
// sixteen. After its last slot comes its first, whose measure starts as slot 0's does (an empty
// first half there lets the last chord ring on, and an arpeggio starts its pattern afresh), so
// the releases at the wrap are those at the end of the sixteen slots. A pass is one pass over the
// range. The whole progression (0 to 15) is the range when none is set.
#pragma once

#include "playback/engine.h"

// Window thread. "ここからループ": the range starts at `position` (0-15); an end before it moves
// to the last slot. "ここまでループ": it ends at `position`; a start after it moves to slot 0.
// "全体をループ": all sixteen slots. A playing loop goes over to it at its next slot.
void SetLoopStart(Engine& engine, int position);
void SetLoopEnd(Engine& engine, int position);
void ClearLoopRange(Engine& engine);
// Window thread. The range now, and whether it is narrower than the whole progression.
LoopRange LoopRangeOf(Engine& engine);
bool IsWholeLoop(const LoopRange& range);

// Timer thread, lock held. The slot after `slot`: the range's first after its last, and also
// when `slot` lies outside the range.
int NextSlot(const Engine& engine, int slot) REQUIRES(engine.playbackLock);
// Timer thread, lock held. Whether `slot` lies in the range's last measure: in block chords the
// measure of its last slot, in arpeggios (a slot a measure) its last slot.
bool InLastMeasure(const Engine& engine, int slot, bool arpeggio) REQUIRES(engine.playbackLock);
// Lock held. Slots in one pass.
int SlotsPerPass(const Engine& engine) REQUIRES(engine.playbackLock);
