#include "playback/transport_follow.h"

#include <cmath>

#include "document/meters.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/playback_lock.h"

namespace {

// A tick whose beat lies this close to the bar's end belongs to the next bar (rounding).
constexpr double kBeatEpsilon = 1e-9;

double BeatsPerTick(const TransportFollow& follow) {
    return follow.ownBeatsPerBar / follow.ticksPerBar;
}

// Window thread. The theme's meter and the mode's ticks a bar, read where the ticks read them.
void TakeTheme(Engine& engine, TransportFollow& follow) {
    const bool arpeggio = engine.doc.arpeggio.view() == "1";
    int steps = 0;
    int beats = 0;
    {
        const PlaybackLockHold locked(engine);
        steps = engine.pattern.steps;
        beats = engine.pattern.beats;
    }
    const Meter* meter = MeterAt(TextToInt(engine.doc.meter));
    if (beats < 1 && meter != nullptr) beats = meter->beatsPerMeasure;
    std::lock_guard lock(follow.mutex);
    follow.arpeggio = arpeggio;
    follow.ticksPerBar = arpeggio ? (steps > 0 ? steps : 8) : 2;
    follow.ownBeatsPerBar = beats > 0 ? beats : 4;
}

// Window thread. Playback from the transport's place: the tick at or after it comes next. The
// timer is stopped before the place is set, so that no tick of the old place moves it on.
void StartFromTransport(Engine& engine, TransportFollow& follow, bool arpeggio) {
    if (engine.playback.playing == 1) StopPlayback(engine);
    {
        std::lock_guard lock(follow.mutex);
        follow.nextTick = FirstFollowedTick(follow);
        follow.earliestFrame = follow.transport.anchorFrame;
        follow.playing = true;
    }
    StartPlayback(engine, arpeggio);  // its arming asks PlaceFollowedTick for the first deadline
}

}  // namespace

FollowChange TakeTransportPoint(TransportFollow& follow, const TransportPoint& point,
                                double themeBeatsPerMinute) {
    HostPosition position;
    position.speed = point.rolling ? 1.0 : 0.0;
    if (point.bars) {
        position.beatsPerMinute = point.beatsPerMinute;
        position.beatsPerBar = point.beatsPerBar;
        position.bar = point.bar - 1;
        position.barBeat = point.barBeat;
    } else {
        position.beatsPerMinute = themeBeatsPerMinute;
        position.beatsPerBar = follow.ownBeatsPerBar;
        position.beat = static_cast<double>(point.position) * themeBeatsPerMinute /
                        (60.0 * point.sampleRate);
    }
    const double oldTempo = follow.transport.beatsPerMinute;
    const bool wasRolling = Rolling(follow.transport);
    follow.transport.sampleRate = point.sampleRate;
    const bool jump = TakePosition(follow.transport, point.frame, position);
    const bool rolling = Rolling(follow.transport);
    if (!rolling) return wasRolling || follow.playing ? FollowChange::Stop : FollowChange::None;
    if (!follow.playing) return FollowChange::Start;
    if (jump) return FollowChange::Jump;
    if (follow.transport.beatsPerMinute != oldTempo) return FollowChange::Tempo;
    return FollowChange::None;
}

std::int64_t FollowedTickFrame(const TransportFollow& follow, BarTick tick) {
    const HostTransport& t = follow.transport;
    const double beats = static_cast<double>(tick.bar - t.anchorBar) * t.beatsPerBar +
                         tick.index * BeatsPerTick(follow) - t.anchorBarBeat;
    return t.anchorFrame + std::llround(beats * FramesPerBeat(t));
}

BarTick NextFollowedTick(const TransportFollow& follow, BarTick tick) {
    const int index = tick.index + 1;
    if (index < follow.ticksPerBar &&
        index * BeatsPerTick(follow) < follow.transport.beatsPerBar - kBeatEpsilon)
        return BarTick{tick.bar, index};
    return BarTick{tick.bar + 1, 0};
}

BarTick FirstFollowedTick(const TransportFollow& follow) {
    const HostTransport& t = follow.transport;
    const double framesPerTick = BeatsPerTick(follow) * FramesPerBeat(t);
    const double halfFrame = framesPerTick > 0 ? 0.5 / framesPerTick : 0;  // in ticks
    const double ticks = t.anchorBarBeat / BeatsPerTick(follow);
    const int index = static_cast<int>(std::ceil(ticks - halfFrame));
    BarTick tick{t.anchorBar, index};
    if (index >= follow.ticksPerBar ||
        index * BeatsPerTick(follow) >= t.beatsPerBar - kBeatEpsilon)
        tick = BarTick{t.anchorBar + 1, 0};
    return tick;
}

void FollowTransport(Engine& engine, TransportFollow& follow, const TransportPoint& point) {
    TakeTheme(engine, follow);
    FollowChange change = FollowChange::None;
    bool arpeggio = false;
    {
        std::lock_guard lock(follow.mutex);
        if (!follow.on) return;
        change = TakeTransportPoint(follow, point, TextToInt(engine.doc.bpm));
        arpeggio = follow.arpeggio;
        if (change == FollowChange::Stop) follow.playing = false;
        // At a new tempo the tick waiting for its deadline is placed again (RearmTimer).
        if (change == FollowChange::Tempo) follow.earliestFrame = follow.transport.anchorFrame;
    }
    switch (change) {
        case FollowChange::Start:
        case FollowChange::Jump:
            StartFromTransport(engine, follow, arpeggio);
            break;
        case FollowChange::Stop:
            if (engine.playback.playing == 1) StopPlayback(engine);
            break;
        case FollowChange::Tempo:
            RearmTimer(engine, arpeggio);
            break;
        case FollowChange::None:
            break;
    }
}

void SetFollowing(Engine& engine, TransportFollow& follow, bool on, const TransportPoint& point) {
    {
        std::lock_guard lock(follow.mutex);
        if (follow.on == on) return;
        follow.on = on;
        follow.playing = false;
        follow.transport = HostTransport{};
    }
    if (on) {
        if (engine.playback.playing == 1 && !point.rolling) {
            StopPlayback(engine);
            return;
        }
        FollowTransport(engine, follow, point);
        return;
    }
    // Off: the timer goes on with deadlines of its own from the next slot (RearmTimer keeps it).
    if (engine.playback.playing == 1) RearmTimer(engine, engine.doc.arpeggio.view() == "1");
}

bool PlaceFollowedTick(void* context, bool afterTick, std::int64_t& dueNs) {
    auto& follow = *static_cast<TransportFollow*>(context);
    SampleClockView view;
    if (follow.clock == nullptr || !ReadSampleClock(*follow.clock, view)) return false;
    std::lock_guard lock(follow.mutex);
    if (!follow.on || !follow.playing || !Rolling(follow.transport)) return false;
    if (afterTick) follow.nextTick = NextFollowedTick(follow, follow.nextTick);
    const BarTick tick = follow.nextTick;
    std::int64_t frame = FollowedTickFrame(follow, tick);
    if (frame < follow.earliestFrame) frame = follow.earliestFrame;
    // Half a frame into its frame, as the synthesizer's ticks are (playback/tick_deadlines.h).
    dueNs = std::llround(view.timeNs +
                         (static_cast<double>(frame) + 0.5 - view.frame) * view.nsPerFrame);
    const LoopPlace place = PlaceInLoop(tick, follow.arpeggio, follow.ticksPerBar);
    const PlaybackLockHold locked(*follow.engine);
    follow.engine->counters.slot = place.slot;
    follow.engine->counters.step = place.step;
    return true;
}
