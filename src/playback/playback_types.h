// The records of the playback engine.
#pragma once

#include <cstdint>

#include "playback/struck_low_notes.h"

inline constexpr int kMaxPatternSteps = 12;

// One measure of the arpeggio: per eighth note the voice, the velocity and the octave offset.
struct MeterPattern {
    std::int8_t steps = 0;
    std::int8_t voice[kMaxPatternSteps] = {};
    std::int8_t velocity[kMaxPatternSteps] = {};
    std::int8_t octave[kMaxPatternSteps] = {};
};

inline constexpr unsigned kNoTimer = 0;  // the timer id of "no timer"

struct PlaybackState {
    // Window thread only.
    unsigned timerId = kNoTimer;
    int playing = 0;
    int periodMs = 0;  // 0 when the theme has no step period (BPM below 1, meter outside 0-9)
    // Written by both threads, always under the playback lock.
    int slot = 0;
    int step = 0;
    int previousSlot = 0;
    // The arpeggio's channel-1 low notes struck and not yet released.
    StruckLowNotes lowNotes;
};
