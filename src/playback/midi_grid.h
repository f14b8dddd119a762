// The playback's ticks on the beat grid of a Standard MIDI File: in block mode one tick is half a
// measure, in arpeggio mode one eighth note, and the tempo gives a tick its real length.
#pragma once

#include <cstdint>

#include "midi/smf.h"

inline constexpr int kTicksPerQuarter = 480;

struct MidiGrid {
    int numerator = 0;  // the time signature, as the meter reads
    int denominator = 0;
    int clocksPerClick = 0;  // MIDI clocks (24 a quarter) per beat of the meter
    int ticksPerStep = 0;    // file ticks from one playback tick to the next
    int ticksPerMeasure = 0;
    // The tempo that gives one playback tick its real length (periodMs); clamped to what a file
    // can hold, and then `tempoClamped` is set.
    std::uint32_t microsPerQuarter = 0;
    bool tempoClamped = false;
};

// Any thread. The grid of a meter of the table (document/meters.h) in the given mode with the armed tick period; false for
// any other meter or a period below 1 ms.
bool MidiGridFor(int meter, bool arpeggio, int periodMs, MidiGrid& grid);

// Any thread. The change of a file's tempo map that states the grid's time signature, its tempo or
// both at `tick`.
SmfMapChange GridMapChange(const MidiGrid& grid, std::int64_t tick, bool meter, bool tempo);
