// The drum groove to play to. While playing with a groove chosen, its measure sounds on channel
// 10 (General MIDI's percussion channel) in every measure, and the pass's last measure plays the
// groove's fill, which leads back to the first slot. Each hit lies on its step of the measure,
// placed from the tick that starts its part of the measure as the metronome's beats are: struck
// by the tick when it falls on it, else by the one-shot with its own due time, and released half
// a step after it. The ticks play a groove instead of the metronome's clicks. Nothing else in the
// stream uses channel 10 (playback/metronome.h), so with no groove chosen it is as it was.
#pragma once

#include <string_view>
#include <vector>

#include "playback/engine.h"

struct GrooveLibrary;

inline constexpr int kMinDrumVolume = 10;  // percent of each hit's velocity
inline constexpr int kMaxDrumVolume = 200;

// Window thread. Chooses groove `index` of engine.grooves (-1: none, "なし"); each meter then plays
// its groove of the same kind, or its first one. Returns false, choosing none, for an index
// outside the library or when no one-shot can be had.
bool SetDrums(Engine& engine, int index);
// Window thread. The groove chosen; -1 for none.
int DrumsChosen(Engine& engine);
// Window thread. The groove that plays in `meter` (an index of the meter table); -1 for none.
int DrumsOfMeter(Engine& engine, int meter);
// Window thread. The velocity scale, kMinDrumVolume to kMaxDrumVolume percent (clamped).
void SetDrumVolume(Engine& engine, int percent);
int DrumVolume(Engine& engine);

// Any thread. The grooves of `meter`, in the library's order.
std::vector<int> GroovesOfMeter(const GrooveLibrary& library, int meter);

// Timer thread, playback lock held. Whether a groove plays in the pattern's meter.
bool DrumsPlay(const Engine& engine) REQUIRES(engine.playbackLock);
// Timer thread, playback lock held. The hits of tick `tick` of the `ticksPerMeasure` that make a
// measure (block chords: 2, arpeggios: the pattern's steps), from the fill when `lastMeasure`.
void DrumTick(Engine& engine, int tick, int ticksPerMeasure, bool lastMeasure)
    REQUIRES(engine.playbackLock);
