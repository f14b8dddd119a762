// The meters of the meter field: everything any part of the program knows about a meter, and
// the one place that says how many there are (kMeterCount; the field holds 0 to kMeterCount - 1).
#pragma once

inline constexpr int kMeterCount = 10;
inline constexpr int kMaxPatternSteps = 12;

// One measure of the arpeggio, one entry per eighth note: the voice it plays (0 the bass chord
// note, 1-2 the upper voices), what it takes off the treble velocity, its octave offset.
struct PatternRow {
    int steps;
    int voice[kMaxPatternSteps];
    int accent[kMaxPatternSteps];
    int octave[kMaxPatternSteps];
};

struct Meter {
    const char* text;  // as the meter cell and the meter dialog show it
    int numerator;     // the time signature
    int denominator;
    int beatsPerMeasure;  // the beats the BPM counts in one measure
    int eighthsPerBeat;   // the length of that beat: a dotted quarter in 6 / 8 is three eighths
    const PatternRow* pattern;  // the arpeggio's measure; its steps are the measure's eighths
};

// Any thread. The meter of index 0 to kMeterCount - 1; nullptr for any other index.
const Meter* MeterAt(int meter);
