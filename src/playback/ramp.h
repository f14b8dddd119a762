// The practice ramp: every N passes the tempo rises by M BPM, up to a limit, and/or the key moves
// up a fifth or a semitone. The tick that ends the N-th pass asks the timer for the new period
// from its own deadline on (ChangePeriodFromTick), so the next pass starts one new period after
// the last slot, on the same clock, and the clicks and drums between ticks follow the same
// period. The next tick, the first of the new pass, plays the progression resolved in the new
// key (made ready by the window thread with every resolve, so the tick only copies it); the slot
// that sounded last keeps its old notes until the ticks move past it, so each note is released
// as it was struck. The theme is never changed: what the ramp plays is its own, published for the
// window's tempo and key cells, and Stop forgets it. A tempo or meter edit while it plays arms the
// timer at the theme's tempo again; the next pass's end applies the steps taken so far.
#pragma once

#include <cstdint>
#include <optional>

#include "playback/engine.h"

inline constexpr int kMaxRampPasses = 16;
inline constexpr int kMaxRampStep = 20;
inline constexpr int kMaxRampBpm = 500;  // the tempo dialog's highest

// Window thread. Every `everyPasses` passes (1-16; 0 turns the ramp off) `step` BPM more (0-20),
// up to `limit` (at most 500; 0: 500), and the key moved by `keyMove`, from the next Play on.
// Values are clamped.
void SetRamp(Engine& engine, int everyPasses, int step, int limit,
             RampKeyMove keyMove = RampKeyMove::None);
RampSettings RampOf(Engine& engine);

// Window thread, playback lock held, whenever the timer is armed (Play, a re-arm): the ramp's
// tempo starts again from the theme's, and at Play its count of passes too.
void RestartRamp(Engine& engine, bool countAgain) REQUIRES(engine.playbackLock);
// Timer thread, lock held, in the tick that ends a pass.
void RampPassEnded(Engine& engine, bool arpeggio) REQUIRES(engine.playbackLock);
// Timer thread, lock held, first in a tick: a key step due moves to the next key.
void RampKeyStep(Engine& engine) REQUIRES(engine.playbackLock);
// Timer thread, lock held, last in a tick: the slot kept in the old key gets its new notes once
// the ticks have moved past it.
void RampKeyHeldRelease(Engine& engine) REQUIRES(engine.playbackLock);
// Window thread, lock held, after the progression was resolved and voiced from the document:
// with a key move set, the progression in every key it may reach, and the one it plays now.
void RampResolveKeys(Engine& engine) REQUIRES(engine.playbackLock);
// Any thread. The tempo and the key the ramp plays now, for the window; empty while it plays the
// theme's.
std::optional<int> RampTempoShown(const Engine& engine);
std::optional<int> RampKeyShown(const Engine& engine);
// Any thread. The key index `semitones` up from key index `key` (0-11 major, 12-23 minor).
int ShiftedKey(int key, int semitones);

// Any thread. The tempo of the passes from pass `pass` (0-based) on: the theme's `bpm` raised
// every `everyPasses` passes, up to the limit.
int RampTempoOfPass(const RampSettings& ramp, int bpm, long long pass);
