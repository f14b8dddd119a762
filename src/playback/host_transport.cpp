/*
 * Keeps the host's place as an anchor (frame, bar, beats into the bar) with a tempo, and works
 * other places out from it. TakePosition counts the old anchor up to the new frame, then replaces
 * tempo and anchor together, because PositionAt and TickFrame read the anchor at the current
 * tempo. TickAtAnchor and NextTick walk the ticks, and PlaceInLoop folds them into the loop.
 */
#include "playback/host_transport.h"

#include <cmath>

#include "document/theme_document.h"

namespace {

// The beats into the bar, moved into 0 .. beatsPerBar with whole bars carried to `bar`.
void Normalize(double beatsPerBar, std::int64_t& bar, double& barBeat) {
    if (beatsPerBar <= 0) return;
    // The floor also carries backwards: beat -1 in a bar of 4 gives bars = -1, so the bar before
    // at beat 3.
    const double bars = std::floor(barBeat / beatsPerBar);
    bar += static_cast<std::int64_t>(bars);
    barBeat -= bars * beatsPerBar;
    if (barBeat < 0) barBeat = 0;  // the rounding of a value just under a bar line
}

// The language's % keeps the sign, so a bar before 0 has to be lifted: -1 modulo 16 gives 15.
std::int64_t FloorMod(std::int64_t value, std::int64_t modulus) {
    const std::int64_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

}  // namespace

bool Rolling(const HostTransport& transport) {
    return transport.speed > 0 && transport.beatsPerMinute > 0 && transport.beatsPerBar > 0;
}

double FramesPerBeat(const HostTransport& transport) {
    if (!Rolling(transport)) return 0;
    return transport.sampleRate * 60.0 / (transport.beatsPerMinute * transport.speed);
}

void PositionAt(const HostTransport& transport, std::int64_t frame, std::int64_t& bar,
                double& barBeat) {
    bar = transport.anchorBar;
    barBeat = transport.anchorBarBeat;
    const double framesPerBeat = FramesPerBeat(transport);
    if (framesPerBeat > 0)
        barBeat += static_cast<double>(frame - transport.anchorFrame) / framesPerBeat;
    Normalize(transport.beatsPerBar, bar, barBeat);
}

bool TakePosition(HostTransport& transport, std::int64_t frame, const HostPosition& position) {
    // Counted before the fields below overwrite tempo and meter; after that the old anchor would
    // be read at the wrong rate.
    std::int64_t countedBar = 0;
    double countedBeat = 0;
    PositionAt(transport, frame, countedBar, countedBeat);
    const double oldBeatsPerBar = transport.beatsPerBar;
    const double oldFramesPerBeat = FramesPerBeat(transport);

    if (position.speed) transport.speed = *position.speed;
    if (position.beatsPerMinute && *position.beatsPerMinute > 0)
        transport.beatsPerMinute = *position.beatsPerMinute;
    if (position.beatsPerBar && *position.beatsPerBar > 0)
        transport.beatsPerBar = *position.beatsPerBar;

    std::int64_t bar = countedBar;
    double barBeat = countedBeat;
    // A bar sent without a beat means the bar's start; a beat sent without a bar stays in the
    // counted bar.
    if (position.bar || position.barBeat) {
        bar = position.bar.value_or(countedBar);
        barBeat = position.barBeat.value_or(0);
    } else if (position.beat) {
        bar = 0;
        barBeat = *position.beat;
    }
    Normalize(transport.beatsPerBar, bar, barBeat);
    transport.anchorFrame = frame;
    transport.anchorBar = bar;
    transport.anchorBarBeat = barBeat;

    if (transport.beatsPerBar != oldBeatsPerBar) return true;
    const double apartBeats =
        static_cast<double>(bar - countedBar) * transport.beatsPerBar + (barBeat - countedBeat);
    // At 24000 frames a beat, 0.00005 beats apart is 1.2 frames and no jump. A start from
    // standstill has no old rate, so the new one serves.
    const double framesPerBeat = oldFramesPerBeat > 0 ? oldFramesPerBeat : FramesPerBeat(transport);
    if (framesPerBeat <= 0) return apartBeats != 0;
    return std::fabs(apartBeats) * framesPerBeat > 2.0;
}

std::int64_t TickFrame(const HostTransport& transport, BarTick tick, int ticksPerBar) {
    const double beatsPerTick = transport.beatsPerBar / ticksPerBar;
    const double beats = static_cast<double>(tick.bar - transport.anchorBar) * transport.beatsPerBar +
                         tick.index * beatsPerTick - transport.anchorBarBeat;
    // Rounded from the anchor, not from the tick before, so rounding errors do not add up. While
    // stopped, every tick gives the anchor's frame.
    return transport.anchorFrame + std::llround(beats * FramesPerBeat(transport));
}

BarTick TickAtAnchor(const HostTransport& transport, int ticksPerBar, bool& inside) {
    const double beatsPerTick = transport.beatsPerBar / ticksPerBar;
    const double framesPerTick = beatsPerTick * FramesPerBeat(transport);
    const double halfFrame = framesPerTick > 0 ? 0.5 / framesPerTick : 0;  // in ticks
    const double ticks = transport.anchorBarBeat / beatsPerTick;
    BarTick tick{transport.anchorBar, static_cast<int>(std::floor(ticks + halfFrame))};
    inside = ticks - tick.index > halfFrame;
    // An anchor within half a frame before the bar line floors to ticksPerBar, which is the next
    // bar's first tick.
    if (tick.index >= ticksPerBar) tick = BarTick{tick.bar + 1, 0};
    return tick;
}

BarTick NextTick(BarTick tick, int ticksPerBar) {
    return tick.index + 1 < ticksPerBar ? BarTick{tick.bar, tick.index + 1}
                                        : BarTick{tick.bar + 1, 0};
}

LoopPlace PlaceInLoop(BarTick tick, bool arpeggio, int steps) {
    if (arpeggio) {
        const int measure = static_cast<int>(FloorMod(tick.bar, kSlotCount));
        return LoopPlace{measure, tick.index, measure * steps + tick.index};
    }
    const int measure = static_cast<int>(FloorMod(tick.bar, kMeasureCount));
    // Bar 9, second tick: measure 1, slot 3. This needs tick.index to be 0 or 1.
    const int slot = 2 * measure + tick.index;
    return LoopPlace{slot, 0, slot};
}
