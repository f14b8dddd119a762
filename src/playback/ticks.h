// The two timer ticks. Each runs on the timer thread and holds the playback lock for its whole run;
// neither allocates.
#pragma once

#include <cstdint>

struct Engine;

// Timer thread. One slot of block chords: releases the last sounding slot, strikes the bass on
// channel 2 and the chord on channel 1, moves to the next slot.
void BlockTick(Engine& engine);
// Timer thread. One step of the meter pattern over the current slot's voices.
void ArpeggioTick(Engine& engine);

// Timer thread. The same ticks in the form the timer service calls (context is the Engine); the
// messages of the tick carry its due time.
void BlockTickEntry(void* engine, std::int64_t dueNs);
void ArpeggioTickEntry(void* engine, std::int64_t dueNs);
