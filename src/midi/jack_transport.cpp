/*
 * Passes JACK's transport to other threads and, when the client leads, turns bar data into the
 * position JACK hands its clients. Both directions run through one shared record with two halves,
 * each guarded by its own version counter: the single writer makes it odd, stores the fields, then
 * makes it even, and a reader keeps a copy only if it saw the same even number before and after.
 * KeepLead registers or releases Timebase, which reads the lead's half and lets FillLeadPosition
 * compute bar, beat and tick.
 */
#include "midi/jack_transport.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include <algorithm>
#include <cmath>

namespace {

// Bounds both readers, so a thread that keeps meeting a writer returns false instead of spinning.
constexpr int kReadTries = 4;
constexpr double kTicksPerBeat = 1920;

// JACK's process thread (as timebase master): the position of the next cycle, whose first frame
// is the last frame time plus this cycle's length.
void Timebase(jack_transport_state_t, jack_nframes_t frames, jack_position_t* position, int,
              void* data) {
    auto& share = *static_cast<JackTransportShare*>(data);
    LeadBars bars;
    // Without a consistent copy the position stays as JACK passed it, with no bar fields filled in
    // here.
    if (!ReadLeadBars(share, bars)) return;
    // The client is the one the callback was set for: the share names it while it leads.
    jack_client_t* client = share.leadClient.load(std::memory_order_acquire);
    if (client == nullptr) return;
    // The last frame time is this cycle's start, so a cycle of 256 frames starting at 48000 asks
    // for the bars at 48256.
    FillLeadPosition(bars, static_cast<std::int64_t>(jack_last_frame_time(client)) + frames,
                     *position);
}

}  // namespace

void PublishJackTransport(JackTransportShare& share, jack_client_t* client) {
    jack_position_t position{};
    const jack_transport_state_t state = jack_transport_query(client, &position);
    // The tick count per beat is a divisor below, so zero counts as having no bars.
    const bool bars = (position.valid & JackPositionBBT) != 0 && position.ticks_per_beat > 0;
    const std::uint32_t version = share.version.load(std::memory_order_relaxed);
    share.version.store(version + 1, std::memory_order_relaxed);
    // Keeps the field stores from becoming visible ahead of the odd version; otherwise a reader
    // could mix old and new fields and still find its version unchanged.
    std::atomic_thread_fence(std::memory_order_release);
    share.rolling.store(state == JackTransportRolling, std::memory_order_relaxed);
    share.frame.store(jack_last_frame_time(client), std::memory_order_relaxed);
    share.position.store(position.frame, std::memory_order_relaxed);
    share.sampleRate.store(position.frame_rate > 0 ? position.frame_rate
                                                   : jack_get_sample_rate(client),
                           std::memory_order_relaxed);
    share.bars.store(bars, std::memory_order_relaxed);
    // Without bars the earlier values stay in the share, so they mean something only while `bars`
    // is true.
    if (bars) {
        share.bar.store(position.bar, std::memory_order_relaxed);
        // JACK counts beats from 1: beat 3 at tick 480 of 1920 becomes 2 + 0.25 = 2.25.
        share.barBeat.store(position.beat - 1 + position.tick / position.ticks_per_beat,
                            std::memory_order_relaxed);
        share.beatsPerBar.store(position.beats_per_bar, std::memory_order_relaxed);
        share.beatsPerMinute.store(position.beats_per_minute, std::memory_order_relaxed);
        share.beatResolution.store(1 / position.ticks_per_beat, std::memory_order_relaxed);
    }
    share.version.store(version + 2, std::memory_order_release);
    share.cycles.fetch_add(1, std::memory_order_release);
}

bool ReadJackTransport(const JackTransportShare& share, TransportPoint& point) {
    for (int tries = 0; tries < kReadTries; ++tries) {
        const std::uint32_t before = share.version.load(std::memory_order_acquire);
        // An odd version means a write is under way; this uses up one try.
        if (before % 2 != 0) continue;
        point.rolling = share.rolling.load(std::memory_order_relaxed);
        point.frame = share.frame.load(std::memory_order_relaxed);
        point.position = share.position.load(std::memory_order_relaxed);
        point.sampleRate = share.sampleRate.load(std::memory_order_relaxed);
        point.bars = share.bars.load(std::memory_order_relaxed);
        point.bar = share.bar.load(std::memory_order_relaxed);
        point.barBeat = share.barBeat.load(std::memory_order_relaxed);
        point.beatsPerBar = share.beatsPerBar.load(std::memory_order_relaxed);
        point.beatsPerMinute = share.beatsPerMinute.load(std::memory_order_relaxed);
        point.beatResolution = share.beatResolution.load(std::memory_order_relaxed);
        // Holds the field loads before the second look at the version, which would otherwise prove
        // nothing about them.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (share.version.load(std::memory_order_relaxed) != before) continue;
        // Version 0 means nothing was published yet. On false, `point` may already hold
        // overwritten fields.
        return before != 0 && point.sampleRate > 0;
    }
    return false;
}

void SetLeadBars(JackTransportShare& share, const LeadBars& bars) {
    // A relaxed load is enough, as only the window thread changes this counter.
    const std::uint32_t version = share.leadVersion.load(std::memory_order_relaxed);
    share.leadVersion.store(version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    share.leadFrame.store(bars.frame, std::memory_order_relaxed);
    share.leadBar.store(bars.bar, std::memory_order_relaxed);
    share.leadBeatsPerMinute.store(bars.beatsPerMinute, std::memory_order_relaxed);
    share.leadBeatsPerBar.store(bars.beatsPerBar, std::memory_order_relaxed);
    share.leadBeatType.store(bars.beatType, std::memory_order_relaxed);
    share.leadVersion.store(version + 2, std::memory_order_release);
}

bool ReadLeadBars(const JackTransportShare& share, LeadBars& bars) {
    for (int tries = 0; tries < kReadTries; ++tries) {
        const std::uint32_t before = share.leadVersion.load(std::memory_order_acquire);
        if (before % 2 != 0) continue;
        bars.frame = share.leadFrame.load(std::memory_order_relaxed);
        bars.bar = share.leadBar.load(std::memory_order_relaxed);
        bars.beatsPerMinute = share.leadBeatsPerMinute.load(std::memory_order_relaxed);
        bars.beatsPerBar = share.leadBeatsPerBar.load(std::memory_order_relaxed);
        bars.beatType = share.leadBeatType.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (share.leadVersion.load(std::memory_order_relaxed) != before) continue;
        // FillLeadPosition divides by both. Version 0 passes here, so before the first SetLeadBars
        // the share's defaults are returned.
        return bars.beatsPerMinute > 0 && bars.beatsPerBar > 0;
    }
    return false;
}

void FillLeadPosition(const LeadBars& bars, std::int64_t jackFrame, jack_position_t& position) {
    const double rate = position.frame_rate > 0 ? position.frame_rate : 48000;
    const double framesPerBeat = rate * 60.0 / bars.beatsPerMinute;
    // At 48000 Hz and 120 beats a minute a beat is 24000 frames. With bar 1 at frame 0 in 4/4,
    // frame 108000 is 4.5 beats on: one whole bar and 0.5 beat, giving bar 2, beat 1, tick 960.
    const double beats = static_cast<double>(jackFrame - bars.frame) / framesPerBeat;
    // Floor, not truncation, keeps the beat within the bar for frames before the anchor: one beat
    // before bar 1 gives -1 bar and 3 beats, so bar 0, beat 4.
    const double barsSince = std::floor(beats / bars.beatsPerBar);
    const double barBeat = beats - barsSince * bars.beatsPerBar;
    const double beat = std::floor(barBeat);
    const std::int64_t bar = bars.bar + static_cast<std::int64_t>(barsSince);
    position.valid = static_cast<jack_position_bits_t>(position.valid | JackPositionBBT);
    position.bar = static_cast<std::int32_t>(bar);
    position.beat = static_cast<std::int32_t>(beat) + 1;
    // The product can round up to a full beat, so the tick is capped at 1919.
    position.tick = static_cast<std::int32_t>(
        std::min(kTicksPerBeat - 1, std::floor((barBeat - beat) * kTicksPerBeat)));
    position.bar_start_tick = static_cast<double>(bar - 1) * bars.beatsPerBar * kTicksPerBeat;
    position.beats_per_bar = static_cast<float>(bars.beatsPerBar);
    position.beat_type = static_cast<float>(bars.beatType);
    position.ticks_per_beat = kTicksPerBeat;
    position.beats_per_minute = bars.beatsPerMinute;
}

void KeepLead(JackTransportShare& share, jack_client_t* client) {
    const bool wanted = share.leadWanted.load(std::memory_order_acquire);
    const bool leading = share.leadClient.load(std::memory_order_acquire) == client;
    if (wanted && !leading) {
        // Stored before registering, because Timebase may run on the process thread at once and
        // gives up on a null client. If JACK refuses, the null put back makes the next call try
        // again.
        share.leadClient.store(client, std::memory_order_release);
        // Conditional: a master already there (a DAW) stays master.
        if (jack_set_timebase_callback(client, 1, Timebase, &share) != 0)
            share.leadClient.store(nullptr, std::memory_order_release);
    } else if (!wanted && leading) {
        // Released before the pointer is cleared, so a callback still running until then finds its
        // client.
        jack_release_timebase(client);
        share.leadClient.store(nullptr, std::memory_order_release);
    }
    share.leading.store(share.leadClient.load(std::memory_order_acquire) != nullptr,
                        std::memory_order_release);
}
