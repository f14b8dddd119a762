// The MIDI clock on the port, for drum machines and sequencers that follow it: 24 clocks a
// quarter note, Start at the first tick that plays, Stop at Stop. A Play that starts elsewhere
// than the theme's first slot (a loop range), or the output switched on while playing, first
// sends the Song Position Pointer of that place and then Continue. The loop going round again is
// no relocation: the clocks count on, as a pattern of the receiver's own runs on.
//
// These are the only system real-time and common messages the program sends, and only with the
// output on; they go to the MIDI port alone (MidiOutClockMessage), never to the synthesizer or a
// recording, so with it off every stream is as it was.
//
// Each tick sends its own clock at its due time and lists the others of its span, evenly between
// it and the next tick, for a one-shot of the output's own, which sends each with its due time
// (so they land on the frame clock like the notes, not on the ticks alone).
#pragma once

#include "playback/engine.h"

// Window thread, playback lock not held. The menu's check item and --clock-out. On while playing:
// the next tick sends the position and Continue. Off while playing: Stop at once.
void SetClockOut(Engine& engine, bool on) EXCLUDES(engine.playbackLock);
bool ClockOutOn(Engine& engine) EXCLUDES(engine.playbackLock);

// Timer thread, lock held, in a tick of the mode that plays (after the count-in), at slot `slot`
// and step `step` (0 for block chords): the clocks of its span from `tickNs`, the tick's due
// time, on.
void ClockOutTick(Engine& engine, bool arpeggio, int slot, int step, std::int64_t tickNs)
    REQUIRES(engine.playbackLock);
// Window thread, lock held (Stop): Stop, if the clock had started.
void ClockOutStop(Engine& engine) REQUIRES(engine.playbackLock);

// Any thread. The clocks of one tick: half a measure of block chords (six an eighth note), or one
// arpeggio step (an eighth note, twelve).
int ClocksPerTick(const Meter& meter, bool arpeggio);
