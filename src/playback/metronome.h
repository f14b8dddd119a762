// The click to play to. While playing with the metronome on, a wood block sounds on every beat:
// as many beats a measure as the meter has, the first on the tick that starts the measure (block
// chords: each even slot; arpeggios: each slot's step 0), the others dividing the measure into
// equal parts. A beat that falls between two ticks, and every click's release 50 ms after its
// strike, wait in a short list for the metronome's own one-shot timer, which sends each with its
// own due time: the built-in synthesizer places it on that time, the MIDI port gets it then.
#pragma once

#include "playback/engine.h"

// Window thread. The menu's check item "メトロノーム". On: the clicks start at the next beat on a
// tick. Off: no new clicks; those struck are still released on time. Nothing else changes. While
// a drum groove plays (playback/drums.h) it stands in for the clicks.
void SetMetronome(Engine& engine, bool on);
// Window thread.
bool MetronomeOn(Engine& engine);

// Timer thread, playback lock held. The clicks of a block tick at `slot` (before it moves on).
void ClickBlockTick(Engine& engine, int slot) REQUIRES(engine.playbackLock);
// Timer thread, playback lock held. The click of an arpeggio tick at `step`.
void ClickArpeggioStep(Engine& engine, int step) REQUIRES(engine.playbackLock);

// The list of channel-10 messages is shared with the drums and the count-in:
// Timer thread, lock held. One note struck at `dueNs` (at once when that is `tickNs`, the tick's
// own time; else by the one-shot) and released `lengthNs` after it.
void StrikePercussion(Engine& engine, std::int64_t tickNs, std::int64_t dueNs, int note,
                      int velocity, std::int64_t lengthNs) REQUIRES(engine.playbackLock);
// Timer thread, lock held. Asks the one-shot for the earliest message listed.
void ArmPercussion(Engine& engine) REQUIRES(engine.playbackLock);
// Timer thread. The due time of the tick running on this thread.
std::int64_t TickNs();
// Timer thread, lock held. The running timer's period on the clock of its deadlines. The period
// changes only while no timer runs (killed first, armed after); the timer spaces its ticks by the
// scaled period, and what falls between them divides that. While the practice ramp has moved
// the tempo, its period (playback/ramp.h).
std::int64_t TickPeriodNs(const Engine& engine) REQUIRES(engine.playbackLock);
// Window thread, playback lock not held. The one-shot of the list, made the first time it is
// needed; kNoTimer when no thread can be had.
unsigned PercussionOneShot(Engine& engine);

// Window thread, playback lock not held, after the periodic timer was killed and before it is
// armed anew: beats still to come belong to the old grid and are dropped; releases stay.
void DropClickStrikes(Engine& engine);
// Window thread, playback lock held (Stop): drops every pending click; the reset that follows
// releases the one that sounds.
void DropPendingClicks(Engine& engine) REQUIRES(engine.playbackLock);
