#include "playback/midi_grid.h"

#include <algorithm>
#include <cmath>

#include "midi/smf.h"

namespace {

struct MeterSignature {
    int numerator;
    int denominator;
    int eighthsPerBeat;  // the beat that the BPM counts: a dotted quarter in 6/8 is three eighths
};

// By meter index. A measure holds numerator x 8 / denominator eighth notes, the arpeggio's steps.
constexpr MeterSignature kMeterSignatures[10] = {
    {2, 2, 4}, {2, 4, 2}, {6, 4, 6}, {6, 8, 3}, {3, 2, 4},
    {3, 4, 2}, {3, 8, 1}, {9, 8, 3}, {4, 4, 2}, {12, 8, 3},
};

constexpr int kTicksPerEighth = kTicksPerQuarter / 2;

}  // namespace

// Any thread.
bool MidiGridFor(int meter, bool arpeggio, int periodMs, MidiGrid& grid) {
    if (meter < 0 || meter > 9 || periodMs < 1) return false;
    const MeterSignature& signature = kMeterSignatures[meter];
    const int eighthsPerMeasure = signature.numerator * 8 / signature.denominator;
    grid.numerator = signature.numerator;
    grid.denominator = signature.denominator;
    grid.clocksPerClick = 12 * signature.eighthsPerBeat;
    grid.ticksPerMeasure = eighthsPerMeasure * kTicksPerEighth;
    // Block mode: a tick is half a measure. Arpeggio mode: a tick is one eighth note.
    const double eighthsPerStep = arpeggio ? 1.0 : eighthsPerMeasure / 2.0;
    grid.ticksPerStep = static_cast<int>(eighthsPerStep * kTicksPerEighth);
    const double micros = std::round(periodMs * 1000.0 * 2.0 / eighthsPerStep);
    grid.tempoClamped = micros > kMaxMicrosPerQuarter;
    grid.microsPerQuarter =
        static_cast<std::uint32_t>(std::clamp(micros, 1.0, double{kMaxMicrosPerQuarter}));
    return true;
}
