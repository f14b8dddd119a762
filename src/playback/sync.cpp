/*
 * Ties the playback timer to JACK. The transport follower gets the first chance to place a tick;
 * when it does not, the timer thread packs the tick's due time, step and slot into one atomic
 * word, which the window thread's poll turns into a bar position for the port. AttachSync has to
 * come first, as it links the parts. A poll either follows the transport or updates the lead, not
 * both.
 */
#include "playback/sync.h"

#include <cmath>

#include "document/meters.h"
#include "playback/engine.h"
#include "playback/playback_lock.h"
#include "playback/thread_timer.h"

namespace {

// Timer thread, after a tick, lock not held.
void NoteTick(Sync& sync, Engine& engine, std::int64_t dueNs) {
    const PlayheadMark mark = ReadPlayhead(engine.playhead);
    // A stored word of 0 means that no tick has come yet, so only a positive due time and a marked
    // slot are published.
    if (mark.position < 0 || dueNs <= 0) return;
    int step = 0;
    {
        const PlaybackLockHold locked(engine);
        step = engine.counters.step;
    }
    // One word carries all three values, so the reader cannot mix those of two ticks. Step 5 at
    // slot 3 gives the low byte 0x53.
    sync.lastTick.store((static_cast<std::uint64_t>(dueNs) << 8) |
                            (static_cast<std::uint64_t>(step & 0x0F) << 4) |
                            static_cast<std::uint64_t>(mark.position & 0x0F),
                        std::memory_order_release);
}

// Window thread. The lead's bars from the last tick that began a measure: its frame on JACK's
// clock is the one the port puts its strike on; the bars count on across passes of the loop.
void UpdateLead(Engine& engine, Sync& sync) {
    const std::uint64_t word = sync.lastTick.load(std::memory_order_acquire);
    SampleClockView view;
    if (word == 0 || !ReadSampleClock(sync.jackClock, view)) return;
    const auto dueNs = static_cast<double>(word >> 8);
    const int stepAfter = static_cast<int>((word >> 4) & 0x0F);
    const int slot = static_cast<int>(word & 0x0F);
    const bool arpeggio = engine.doc.arpeggio.view() == "1";
    int steps = 0;
    {
        const PlaybackLockHold locked(engine);
        steps = engine.pattern.steps;
    }
    int measure = -1;
    // Two slots of block chords make a measure: slot 6 begins measure 3, slot 7 begins none.
    if (!arpeggio && slot % 2 == 0) measure = slot / 2;
    if (arpeggio && (stepAfter == 1 || steps == 1)) measure = slot;
    if (measure < 0) return;
    const int loopMeasures = arpeggio ? kSlotCount : kMeasureCount;
    if (sync.leadMeasure < 0) {
        sync.leadBar = measure + 1;
    } else {
        // Counts forward around the loop: from measure 15 to 0 of 16 gives (-15 + 16) % 16 = 1
        // bar. Polling the same tick again adds 0.
        sync.leadBar += ((measure - sync.leadMeasure) % loopMeasures + loopMeasures) % loopMeasures;
    }
    sync.leadMeasure = measure;
    const Meter* meter = MeterAt(TextToInt(engine.doc.meter));
    LeadBars bars;
    // The due time is carried over from the clock's reference point: 1,000,000 ns after frame
    // 48000, at 20,000 ns a frame, is frame 48050.
    bars.frame = static_cast<std::int64_t>(
        std::floor(view.frame + (dueNs - view.timeNs) / view.nsPerFrame));
    bars.bar = sync.leadBar;
    bars.beatsPerMinute = TextToInt(engine.doc.bpm);
    bars.beatsPerBar = meter != nullptr ? meter->beatsPerMeasure : 4;
    bars.beatType = meter != nullptr ? meter->denominator : 4;
    if (bars.beatsPerMinute > 0) SetLeadBars(sync.transport, bars);
}

}  // namespace

void AttachSync(Engine& engine, Sync& sync, ThreadTimer& timer) {
    engine.jackSync = &sync;
    sync.follow.engine = &engine;
    sync.follow.clock = &sync.jackClock;
    timer.SetTickPlacer(PlaceSyncedTick, &sync);
}

void ChooseSyncSource(Engine& engine, Sync& sync, SyncSource source) {
    if (sync.source == source) return;
    sync.source = source;
    // The lead is wanted only while JACK is not followed, so it is given up before following
    // begins.
    if (source == SyncSource::Jack) SetLead(sync, false);
    TransportPoint point;
    const bool known = ReadJackTransport(sync.transport, point);
    // While no transport is known following stays off, and PollSync turns it on later.
    SetFollowing(engine, sync.follow, source == SyncSource::Jack && known, point);
}

void SetLead(Sync& sync, bool on) {
    sync.transport.leadWanted.store(on, std::memory_order_release);
    // Without these resets a new lead would count on from the bars of the last one.
    sync.leadMeasure = -1;
    sync.lastTick.store(0, std::memory_order_release);
}

bool LeadWanted(const Sync& sync) {
    return sync.transport.leadWanted.load(std::memory_order_acquire);
}

bool Leading(const Sync& sync) {
    return sync.transport.leading.load(std::memory_order_acquire);
}

void PollSync(Engine& engine, Sync& sync) {
    TransportPoint point;
    const bool known = ReadJackTransport(sync.transport, point);
    if (sync.source == SyncSource::Jack) {
        bool following = false;
        {
            std::lock_guard lock(sync.follow.mutex);
            following = sync.follow.on;
        }
        // The transport appears once the port on JACK has run its first cycle.
        if (!following && known) SetFollowing(engine, sync.follow, true, point);
        if (known) FollowTransport(engine, sync.follow, point);
        return;
    }
    if (LeadWanted(sync) && engine.playback.playing == 1) UpdateLead(engine, sync);
}

bool PlaceSyncedTick(void* context, bool afterTick, std::int64_t lastDueNs, std::int64_t& dueNs) {
    auto& sync = *static_cast<Sync*>(context);
    if (PlaceFollowedTick(&sync.follow, afterTick, dueNs)) return true;
    if (afterTick && LeadWanted(sync) && sync.follow.engine != nullptr)
        NoteTick(sync, *sync.follow.engine, lastDueNs);
    return false;
}
