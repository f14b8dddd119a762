/*
 * Turns a meter and a tick period into file ticks and a tempo, counting in eighth notes so that
 * both modes share one calculation. A refused meter or period leaves the caller's grid untouched.
 */
#include "playback/midi_grid.h"

#include <algorithm>
#include <cmath>

#include "document/meters.h"
#include "midi/smf.h"

namespace {

constexpr int kTicksPerEighth = kTicksPerQuarter / 2;

}  // namespace

bool MidiGridFor(int meter, bool arpeggio, int periodMs, MidiGrid& grid) {
    const Meter* signature = MeterAt(meter);
    if (signature == nullptr || periodMs < 1) return false;
    const int eighthsPerMeasure = signature->pattern->steps;
    grid.numerator = signature->numerator;
    grid.denominator = signature->denominator;
    grid.clocksPerClick = 12 * signature->eighthsPerBeat;
    grid.ticksPerMeasure = eighthsPerMeasure * kTicksPerEighth;
    // Block mode: a tick is half a measure. Arpeggio mode: a tick is one eighth note.
    const double eighthsPerStep = arpeggio ? 1.0 : eighthsPerMeasure / 2.0;
    // The cast loses nothing: half of 7 eighths is 3.5, and 3.5 x 240 is 840.
    grid.ticksPerStep = static_cast<int>(eighthsPerStep * kTicksPerEighth);
    // Microseconds per eighth, times two: a 1000 ms tick spanning 4 eighths gives 500000.
    const double micros = std::round(periodMs * 1000.0 * 2.0 / eighthsPerStep);
    grid.tempoClamped = micros > kMaxMicrosPerQuarter;
    grid.microsPerQuarter =
        static_cast<std::uint32_t>(std::clamp(micros, 1.0, double{kMaxMicrosPerQuarter}));
    return true;
}

SmfMapChange GridMapChange(const MidiGrid& grid, std::int64_t tick, bool meter, bool tempo) {
    return {tick, meter, grid.numerator, grid.denominator, grid.clocksPerClick, tempo,
            grid.microsPerQuarter};
}
