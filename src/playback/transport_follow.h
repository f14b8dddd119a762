// Following a transport of another program (JACK's, in the window program): its roll starts
// playback, its stop stops it, a relocation goes on from the new place, and its bars are the
// loop's measures (the host's bar modulo 8 measures of two block-chord slots, or modulo 16 of
// one arpeggio slot, as in the plug-in: playback/host_transport.h). With bars, beats and a tempo
// from a timebase master, the loop plays that tempo and its own meter's beat grid from each of
// the master's bar lines: a bar of the master shorter than the theme's measure cuts the measure
// short, a longer one leaves a rest before its next bar line. Without them, the transport's
// frames are counted in the theme's own tempo and meter from frame 0.
//
// The ticks keep the engine's timer thread; each deadline comes from the transport's place
// (PlaceFollowedTick), timed by the clock of the transport's frames.
#pragma once

#include <cstdint>
#include <mutex>

#include "audio/sample_clock.h"
#include "midi/jack_transport.h"
#include "playback/host_transport.h"

struct Engine;

struct TransportFollow {
    Engine* engine = nullptr;            // whose ticks are placed
    const SampleClock* clock = nullptr;  // the transport's frames against CLOCK_MONOTONIC
    std::mutex mutex;                    // the window thread and the timer thread's placing
    // All below under `mutex`.
    bool on = false;       // following
    bool playing = false;  // the transport rolls and playback was started from it
    HostTransport transport;
    bool arpeggio = false;
    int ticksPerBar = 2;
    double ownBeatsPerBar = 4;  // the theme's meter
    // The tick the timer placed last, or places next at an arming: the timer calls the placer
    // right after each tick, before it looks whether it was killed, so the tick placed last never
    // ran when a kill has returned.
    BarTick nextTick;
    std::int64_t earliestFrame = 0;  // no tick before this frame: where the transport was found
    // A master's bars come to a tick (1/1920 of a beat is some 12 frames), rounded down: each
    // point bounds where the anchor's beat truly lies, and the anchor is kept in the middle of
    // what the points since the last jump allow (beats since bar 1 at anchorFrame). A point off
    // those bounds (JACK now and then gives a cycle's bars with the next cycle's frame) is left
    // out, unless a few in a row agree: then the bars moved, and the anchor goes with them.
    double anchorLow = 0;
    double anchorHigh = 0;
    int offPoints = 0;
    std::int64_t anchorPosition = 0;  // the transport's frame at anchorFrame
};

// What TakeTransportPoint found.
enum class FollowChange { None, Start, Stop, Jump, Tempo };

// Window thread, under follow.mutex. Takes in where the transport is now; with the theme's
// tempo and meter for a transport without bars. A jump is a transport's frame that does not
// run on with JACK's frames (a relocation), or a new meter; a new tempo is no jump.
FollowChange TakeTransportPoint(TransportFollow& follow, const TransportPoint& point,
                                double themeBeatsPerMinute);
// Any thread. The clock frame of `tick`, to the nearest frame, on the theme's beat grid from the
// bar's line.
std::int64_t FollowedTickFrame(const TransportFollow& follow, BarTick tick);
// Any thread. The tick after `tick`: the next bar's first when the next one would fall on or
// past the bar's end.
BarTick NextFollowedTick(const TransportFollow& follow, BarTick tick);
// Any thread. The tick that holds the anchor when it began less than 50 ms before it, else the
// next one.
BarTick FirstFollowedTick(const TransportFollow& follow);

// Window thread. Follows the transport's latest point: Play at its roll, Stop at its stop, a
// fresh start at a relocation (what sounds is released; the next tick of the new place strikes),
// the next ticks re-placed at a change of tempo. Does nothing while following is off.
void FollowTransport(Engine& engine, TransportFollow& follow, const TransportPoint& point);
// Window thread. Following on or off. Switched on while playing on its own: the loop goes on
// from the transport's place when it rolls, stops when it does not; switched off while playing:
// the loop goes on on its own timer from the next slot. Nothing sounds twice, nothing stays on.
void SetFollowing(Engine& engine, TransportFollow& follow, bool on, const TransportPoint& point);

// Timer thread, before each sleep of the periodic timer (see ThreadTimer::SetTickPlacer);
// takes follow.mutex and the playback lock, never waits on anything else, allocates nothing.
// `afterTick`: the tick placed last has just run. False while not following, or without a
// clock: the timer keeps its own deadlines.
bool PlaceFollowedTick(void* follow, bool afterTick, std::int64_t& dueNs);
