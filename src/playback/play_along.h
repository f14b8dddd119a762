// The keyboard's part in playback: what it plays sounds through the engine's output (following
// the chord when that is switched on, playback/keys_follow.h) and is kept in the takes; the
// ticks' messages are kept there too.
#pragma once

#include "midi/play_along_in.h"

struct Engine;

// Window thread, at start-up, after engine.takes is set and before the output opens: the sink the
// MIDI input plays into. It points into `engine`, which must outlive the output.
PlayAlongSink EnginePlayAlongSink(Engine& engine);

// Timer thread, playback lock held. A note-on of a tick (channel 1-16), sent and kept in the take
// at the tick's deadline.
void TickNoteOn(Engine& engine, int channel, int note, int velocity);
// Timer thread, playback lock held, at the start of a tick before it moves on: the tick's place
// (slot, and for the arpeggio the step) in the take.
void RecordTick(Engine& engine, bool arpeggio, int slot, int step);
