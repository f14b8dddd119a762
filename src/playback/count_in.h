// The count-in: at Play, one or two measures of sticks before the first slot, one stick a beat
// of the meter (the first of each measure accented) on channel 10, on the grid of the ticks that
// follow: the count-in takes whole ticks of the mode, so the first chord comes one beat after the
// last stick. Nothing else sounds on channel 10 before it ends (the clicks and drums start with
// the first slot); with it off the stream is as it was.
#pragma once

#include "playback/engine.h"

inline constexpr int kMaxCountInMeasures = 2;
inline constexpr int kStickNote = 37;  // General MIDI's side stick
inline constexpr int kAccentedStickVelocity = 120;
inline constexpr int kStickVelocity = 80;

// Window thread. 0 (off), 1 or 2 measures (clamped), from the next Play on.
void SetCountIn(Engine& engine, int measures);
int CountInMeasures(Engine& engine);

// Window thread, playback lock held (StartPlayback, once the pattern is built): the count-in's
// ticks for the mode about to be armed.
void BeginCountIn(Engine& engine, bool arpeggio) REQUIRES(engine.playbackLock);
// Timer thread, playback lock held, first thing in a tick: while the count-in lasts, plays its
// sticks of this tick and returns true (the tick plays nothing else).
bool CountInTick(Engine& engine, int ticksPerMeasure) REQUIRES(engine.playbackLock);
// The export's one thread, lock held. The ticks the count-in still takes.
long long CountInTicksLeft(const Engine& engine) REQUIRES(engine.playbackLock);
