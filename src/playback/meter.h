// Tempo and meter: the step period and the meter pattern.
#pragma once

#include <optional>

#include "playback/engine.h"

struct ThemeDocument;

// Half a measure in milliseconds from bpm and meter; empty when the BPM is below 1 or the meter
// is outside the meter table. A period below 1 ms counts as 1 ms.
std::optional<int> StepPeriod(const ThemeDocument& doc);
// Any thread. The same for `bpm` (>= 1) in `meter`.
std::optional<int> HalfMeasureMs(int bpm, const Meter& meter);
// The arpeggio step period floor(2 x stepPeriod / steps), at least 1 ms; empty when steps < 1.
std::optional<int> ArpeggioStepPeriod(int stepPeriod, int steps);
// Window thread (under the playback lock). Fills the meter pattern from meter and
// trebleVelocity; a meter outside the table zeroes every entry and leaves `steps` as it was.
void BuildMeterPattern(Engine& engine) REQUIRES(engine.playbackLock);
