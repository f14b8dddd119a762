// The ticks on a clock not their own: a MIDI clock (playback/clock_follow.h) or the Link session
// (playback/link_session.h). Each tick asks for the period that puts the next tick where the
// followed clock has it; the timer keeps its deadlines on the same clock as before, so only the
// period changes, and the theme's tempo never does. The tempo cell shows the followed tempo as
// it shows the practice ramp's (RampShown), and the ramp rests meanwhile.
#pragma once

#include <cstdint>

#include "playback/engine.h"

// Timer thread, lock held, first in every tick of the mode (the count-in's too), due at
// `tickNs`: while another clock is followed, the period to the next tick.
void SyncFollowTick(Engine& engine, bool arpeggio, std::int64_t tickNs)
    REQUIRES(engine.playbackLock);
// Timer thread, lock held. True while the MIDI clock is followed and runs.
bool FollowingClock(const Engine& engine) REQUIRES(engine.playbackLock);
// Timer thread, lock held. True while the ticks follow another clock.
bool FollowingAnotherClock(const Engine& engine) REQUIRES(engine.playbackLock);
// Timer thread, lock held. The next tick at `nextNs` from this one at `tickNs`, to the timer's
// millisecond; the tempo cell shows `bpm` (the meter's beats a minute).
void FollowNextTickAt(Engine& engine, std::int64_t tickNs, double nextNs, double bpm)
    REQUIRES(engine.playbackLock);
