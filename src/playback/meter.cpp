#include "playback/meter.h"

#include <algorithm>
#include <cstdint>

#include "document/meters.h"
#include "playback/engine.h"

namespace {

// A velocity that comes out below 0 is 0; one above 127 (only a theme file can bring it) is 127.
std::int8_t StepVelocity(int trebleVelocity, int accent) {
    const long long v = static_cast<long long>(trebleVelocity) - accent;
    return static_cast<std::int8_t>(std::clamp<long long>(v, 0, 127));
}

}  // namespace

std::optional<int> StepPeriod(const ThemeDocument& doc) {
    const int bpm = TextToInt(doc.bpm);
    const Meter* meter = MeterAt(TextToInt(doc.meter));
    if (bpm < 1 || meter == nullptr) return std::nullopt;
    return HalfMeasureMs(bpm, *meter);
}

std::optional<int> HalfMeasureMs(int bpm, const Meter& meter) {
    if (bpm < 1) return std::nullopt;
    const int beat = 60000 / bpm;
    // Half a measure: one beat, one and a half beats or two beats.
    const int period = meter.beatsPerMeasure * beat / 2;
    return std::max(period, 1);
}

// Any thread. Without a step period (below 1 ms) there is no arpeggio step either.
std::optional<int> ArpeggioStepPeriod(int stepPeriod, int steps) {
    if (steps < 1 || stepPeriod < 1) return std::nullopt;
    const long long period = 2LL * stepPeriod / steps;
    return static_cast<int>(std::max<long long>(period, 1));
}

void BuildMeterPattern(Engine& engine) {
    MeterPattern& pattern = engine.pattern;
    const Meter* meter = MeterAt(TextToInt(engine.doc.meter));
    for (int k = 0; k < kMaxPatternSteps; ++k) {
        pattern.voice[k] = 0;
        pattern.velocity[k] = 0;
        pattern.octave[k] = 0;
    }
    pattern.beats = 0;
    pattern.meter = -1;
    if (meter == nullptr) return;  // no pattern; `steps` stays as it was

    const PatternRow& row = *meter->pattern;
    const int v = TextToInt(engine.doc.trebleVelocity);
    pattern.steps = static_cast<std::int8_t>(row.steps);
    pattern.beats = static_cast<std::int8_t>(meter->beatsPerMeasure);
    pattern.meter = static_cast<std::int8_t>(TextToInt(engine.doc.meter));
    for (int k = 0; k < row.steps; ++k) {
        pattern.voice[k] = static_cast<std::int8_t>(row.voice[k]);
        pattern.velocity[k] = StepVelocity(v, row.accent[k]);
        pattern.octave[k] = static_cast<std::int8_t>(row.octave[k]);
    }
}
