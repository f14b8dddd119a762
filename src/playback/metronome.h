// The click to play to. While playing with the metronome on, a wood block sounds on every beat:
// as many beats a measure as the meter has, the first on the tick that starts the measure (block
// chords: each even slot; arpeggios: each slot's step 0), the others dividing the measure into
// equal parts. A beat that falls between two ticks, and every click's release 50 ms after its
// strike, wait in a short list for the metronome's own one-shot timer, which sends each with its
// own due time: the built-in synthesizer places it on that time, the MIDI port gets it then.
#pragma once

#include "playback/engine.h"

// Window thread. The menu's check item "メトロノーム". On: the clicks start at the next beat on a
// tick. Off: no new clicks; those struck are still released on time. Nothing else changes.
void SetMetronome(Engine& engine, bool on);
// Window thread.
bool MetronomeOn(Engine& engine);

// Timer thread, playback lock held. The clicks of a block tick at `slot` (before it moves on).
void ClickBlockTick(Engine& engine, int slot) REQUIRES(engine.playbackLock);
// Timer thread, playback lock held. The click of an arpeggio tick at `step`.
void ClickArpeggioStep(Engine& engine, int step) REQUIRES(engine.playbackLock);

// Window thread, playback lock not held, after the periodic timer was killed and before it is
// armed anew: beats still to come belong to the old grid and are dropped; releases stay.
void DropClickStrikes(Engine& engine);
// Window thread, playback lock held (Stop): drops every pending click; the reset that follows
// releases the one that sounds.
void DropPendingClicks(Engine& engine) REQUIRES(engine.playbackLock);
