#include "playback/meter.h"

#include <algorithm>
#include <cstdint>

#include "playback/engine.h"

namespace {

bool IsMeterIndex(int meter) {
    return meter >= 0 && meter <= 9;
}

// One measure of eighth notes. `accent` is what the step takes off the treble velocity.
struct PatternRow {
    int steps;
    int voice[kMaxPatternSteps];
    int accent[kMaxPatternSteps];
    int octave[kMaxPatternSteps];
};

constexpr PatternRow kDuple8 = {  // 2/2 and 4/4
    8,
    {0, 2, 0, 1, 0, 2, 1, 0},
    {0, 0, 20, 40, 0, 20, 40, 20},
    {-12, -12, 0, 0, 12, 0, 0, 0}};
constexpr PatternRow kDuple4 = {  // 2/4
    4,
    {0, 2, 1, 0},
    {0, 20, 40, 0},
    {-12, -12, 0, 12}};
constexpr PatternRow kTwelve = {  // 6/4, 3/2 and 12/8
    12,
    {0, 2, 0, 0, 2, 1, 0, 2, 0, 0, 2, 1},
    {0, 0, 20, 0, 20, 40, 0, 0, 20, 0, 20, 40},
    {-12, -12, 0, 12, 0, 0, -12, -12, 0, 12, 0, 0}};
constexpr PatternRow kSix = {  // 6/8 and 3/4
    6,
    {0, 2, 0, 0, 2, 1},
    {0, 0, 20, 0, 20, 40},
    {-12, -12, 0, 12, 0, 0}};
constexpr PatternRow kThree = {  // 3/8
    3,
    {0, 1, 2},
    {0, 20, 0},
    {-12, 0, 0}};
constexpr PatternRow kNine = {  // 9/8
    9,
    {0, 1, 2, 0, 1, 2, 0, 2, 1},
    {0, 0, 20, 0, 20, 40, 0, 40, 20},
    {-12, -12, -12, 0, 0, 0, 12, 0, 0}};

constexpr const PatternRow* kPatternOfMeter[10] = {
    &kDuple8, &kDuple4, &kTwelve, &kSix, &kTwelve, &kSix, &kThree, &kNine, &kDuple8, &kTwelve};

// A velocity that comes out below 0 is 0; one above 127 (only a theme file can bring it) is 127.
std::int8_t StepVelocity(int trebleVelocity, int accent) {
    const long long v = static_cast<long long>(trebleVelocity) - accent;
    return static_cast<std::int8_t>(std::clamp<long long>(v, 0, 127));
}

}  // namespace

// Any thread.
std::optional<int> StepPeriod(const ThemeDocument& doc) {
    const int bpm = TextToInt(doc.bpm);
    const int meter = TextToInt(doc.meter);
    if (bpm < 1 || !IsMeterIndex(meter)) return std::nullopt;
    const int beat = 60000 / bpm;
    // Half a measure: one beat, one and a half beats or two beats.
    int period = 0;
    if (meter <= 3) {
        period = beat;
    } else if (meter <= 7) {
        period = 3 * beat / 2;
    } else {
        period = 2 * beat;
    }
    return std::max(period, 1);
}

// Any thread. Without a step period (below 1 ms) there is no arpeggio step either.
std::optional<int> ArpeggioStepPeriod(int stepPeriod, int steps) {
    if (steps < 1 || stepPeriod < 1) return std::nullopt;
    const long long period = 2LL * stepPeriod / steps;
    return static_cast<int>(std::max<long long>(period, 1));
}

// Window thread.
void BuildMeterPattern(Engine& engine) {
    MeterPattern& pattern = engine.pattern;
    const int meter = TextToInt(engine.doc.meter);
    for (int k = 0; k < kMaxPatternSteps; ++k) {
        pattern.voice[k] = 0;
        pattern.velocity[k] = 0;
        pattern.octave[k] = 0;
    }
    if (!IsMeterIndex(meter)) return;  // no pattern; `steps` stays as it was

    const PatternRow& row = *kPatternOfMeter[meter];
    const int v = TextToInt(engine.doc.trebleVelocity);
    pattern.steps = static_cast<std::int8_t>(row.steps);
    for (int k = 0; k < row.steps; ++k) {
        pattern.voice[k] = static_cast<std::int8_t>(row.voice[k]);
        pattern.velocity[k] = StepVelocity(v, row.accent[k]);
        pattern.octave[k] = static_cast<std::int8_t>(row.octave[k]);
    }
}
