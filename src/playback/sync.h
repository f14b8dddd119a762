// The one source of tempo and place (playback/sync_source.h) and what the sources other than the
// program's own need: JACK's frame clock and transport as the port on JACK publishes them, the
// follower of that transport, and the lead (JACK's timebase master while the loop plays on its
// own). Created once by the window program (null in the engine of most tests).
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/sample_clock.h"
#include "midi/jack_transport.h"
#include "playback/sync_source.h"
#include "playback/transport_follow.h"

struct Engine;
class ThreadTimer;

struct Sync {
    SyncSource source = SyncSource::Own;  // window thread
    SampleClock jackClock;                // JACK's frames (the port's process thread writes)
    JackTransportShare transport;         // JACK's transport (ditto), and the lead's bars
    TransportFollow follow;
    // The lead: the last tick, written by the timer thread after it (its due time in bits 8-63,
    // the step the arpeggio goes on with in bits 4-7, the slot it marked in bits 0-3), read by
    // the window thread, which knows the mode: a measure starts at an even slot of the block
    // chords, at the arpeggio's step 0 (after which it goes on with step 1).
    std::atomic<std::uint64_t> lastTick{0};
    // Window thread only: where the lead's bars count from.
    std::int64_t leadBar = 1;
    int leadMeasure = -1;
};

// Window thread, once, before the first arming: the ticks follow `sync` through `timer`'s
// placer, the follower times them by JACK's frames.
void AttachSync(Engine& engine, Sync& sync, ThreadTimer& timer);
// Window thread. The source from now on. Leaving JACK's transport while playing goes on from the
// next slot on the program's own timer; choosing it follows the transport from where it is.
void ChooseSyncSource(Engine& engine, Sync& sync, SyncSource source);
// Window thread. JACK's timebase master wanted (given only while following is off; the port
// becomes master when no other program is).
void SetLead(Sync& sync, bool on);
bool LeadWanted(const Sync& sync);
// Any thread. Whether the port is timebase master now.
bool Leading(const Sync& sync);
// Window thread, every few milliseconds: follows JACK's transport when it is the source; while
// leading, tells the port where the loop's bars lie.
void PollSync(Engine& engine, Sync& sync);

// Timer thread: ThreadTimer's placer (see playback/thread_timer.h), with `context` the Sync.
bool PlaceSyncedTick(void* context, bool afterTick, std::int64_t lastDueNs, std::int64_t& dueNs);
