// Following a MIDI clock (midi/clock_in.h) while it is the sync source: its Start or Continue
// starts playback at its first clock, its Stop stops it, and a clock that stops for more than a
// beat stops it too (Stop releases every note). While it runs each tick asks for the period that
// puts the next tick on the clock it is due at (the nearest whole tick of clocks: half a measure
// of block chords, an eighth of arpeggios), so the loop's measures stay on the sender's and its
// tempo changes are followed (playback/follow_tick.h).
// Continue starts the loop from its first slot, as Start does: the sender's position is not
// followed.
#pragma once

#include <cstdint>

#include "playback/engine.h"

// Window thread. The source of tempo and position; switching stops what plays (Stop releases
// every note, and nothing strikes twice). Only Own and Clock are followed here.
void SetSyncSource(Engine& engine, SyncSource source) EXCLUDES(engine.playbackLock);
SyncSource SyncSourceOf(Engine& engine) EXCLUDES(engine.playbackLock);

// Window thread, when the clock input wakes it and every few tens of milliseconds while the
// clock is followed: starts or stops playback as the clock's transport says, at `nowNs`. True
// when it did either.
bool FollowClockTransport(Engine& engine, bool arpeggioChecked, std::int64_t nowNs)
    EXCLUDES(engine.playbackLock);
