#include "playback/transport_follow.h"

#include <algorithm>
#include <cmath>

#include "document/meters.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/playback_lock.h"

namespace {

// A tick whose beat lies this close to the bar's end belongs to the next bar (rounding).
constexpr double kBeatEpsilon = 1e-9;
// How long after a tick's start a place still counts as the tick's own.
constexpr double kJustBegunSeconds = 0.05;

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
    const HostTransport before = follow.transport;
    const bool wasRolling = Rolling(before);
    follow.transport.sampleRate = point.sampleRate;
    TakePosition(follow.transport, point.frame, position);
    if (!Rolling(follow.transport))
        return wasRolling || follow.playing ? FollowChange::Stop : FollowChange::None;
    const double bpb = follow.transport.beatsPerBar;
    const double atAnchor = static_cast<double>(follow.transport.anchorBar) * bpb +
                            follow.transport.anchorBarBeat;  // beats since bar 1, at point.frame
    const bool moved = point.position - follow.anchorPosition != point.frame - before.anchorFrame;
    const bool jump = moved || bpb != before.beatsPerBar;
    const bool tempo = follow.transport.beatsPerMinute != before.beatsPerMinute;
    if (!follow.playing || !wasRolling || jump || tempo) {
        follow.anchorLow = atAnchor;
        follow.anchorHigh = atAnchor + point.beatResolution;
        follow.anchorPosition = point.position;
        follow.offPoints = 0;
        if (!follow.playing) return FollowChange::Start;
        return jump ? FollowChange::Jump : FollowChange::Tempo;
    }
    // Counting on from the anchor, narrowed to what this point allows too.
    const double framesPerBeat = FramesPerBeat(follow.transport);
    const double seen = atAnchor - static_cast<double>(point.frame - before.anchorFrame) /
                                       framesPerBeat;  // at before.anchorFrame
    const double slack = 2 / framesPerBeat;
    follow.transport = before;
    follow.transport.sampleRate = point.sampleRate;
    FollowChange change = FollowChange::None;
    if (seen > follow.anchorHigh + slack || seen + point.beatResolution < follow.anchorLow - slack) {
        if (++follow.offPoints < 3) return FollowChange::None;
        follow.anchorLow = seen;
        follow.anchorHigh = seen + point.beatResolution;
        change = FollowChange::Tempo;  // the ticks to come are placed again
    } else {
        follow.anchorLow = std::max(follow.anchorLow, seen);
        follow.anchorHigh = std::max(follow.anchorLow, std::min(follow.anchorHigh,
                                                                seen + point.beatResolution));
    }
    follow.offPoints = 0;
    const double middle = (follow.anchorLow + follow.anchorHigh) / 2;
    const double bars = std::floor(middle / bpb);
    follow.transport.anchorBar = static_cast<std::int64_t>(bars);
    follow.transport.anchorBarBeat = middle - bars * bpb;
    return change;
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
    // A tick that began a moment ago sounds at once (late by that moment): the transport rolls
    // from the place a cycle or two before the window hears of it.
    const double justBegun =
        framesPerTick > 0 ? kJustBegunSeconds * t.sampleRate / framesPerTick : 0;  // in ticks
    const double ticks = t.anchorBarBeat / BeatsPerTick(follow);
    const int index = static_cast<int>(std::ceil(ticks - justBegun));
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
