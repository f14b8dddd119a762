// The practice ramp: every N passes the tempo rises by M BPM, up to a limit. The tick that ends the
// N-th pass asks the timer for the new period from its own deadline on (ChangePeriodFromTick), so
// the next pass starts one new period after the last slot, on the same clock, and the clicks and
// drums between ticks follow the same period. The theme is never changed: the tempo the ramp
// plays is its own, published for the window's tempo cell, and Stop forgets it.
#pragma once

#include <cstdint>
#include <optional>

#include "playback/engine.h"

inline constexpr int kMaxRampPasses = 16;
inline constexpr int kMaxRampStep = 20;
inline constexpr int kMaxRampBpm = 500;  // the tempo dialog's highest

// Window thread. Every `everyPasses` passes (1-16; 0 turns the ramp off) `step` BPM more (1-20),
// up to `limit` (at most 500; 0: 500), from the next Play on. Values are clamped.
void SetRamp(Engine& engine, int everyPasses, int step, int limit);
RampSettings RampOf(Engine& engine);

// Window thread, playback lock held, whenever the timer is armed (Play, a re-arm): the ramp's
// tempo starts again from the theme's, and at Play its count of passes too.
void RestartRamp(Engine& engine, bool countAgain) REQUIRES(engine.playbackLock);
// Timer thread, lock held, in the tick that ends a pass.
void RampPassEnded(Engine& engine, bool arpeggio) REQUIRES(engine.playbackLock);
// Any thread. The tempo the ramp plays now, for the window; empty while it plays the theme's.
std::optional<int> RampTempoShown(const Engine& engine);

// Any thread. The tempo of the passes from pass `pass` (0-based) on: the theme's `bpm` raised
// every `everyPasses` passes, up to the limit.
int RampTempoOfPass(const RampSettings& ramp, int bpm, long long pass);
