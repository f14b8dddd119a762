// Resolved and voiced slots as the harmony engine gives them (key 0, C major, frame from 60 unless
// said otherwise), and two meter patterns, so the tick tests can set the tables directly.
#pragma once

#include "playback/engine.h"

struct SlotNotes {
    ResolvedSlot resolved;
    VoicedSlot voiced;
};

inline constexpr SlotNotes kO1_0{{{60, 64, 67, 71}, 3, 48, 0}, {{60, 64, 67}}};   // low note 48
inline constexpr SlotNotes kO5_1{{{67, 71, 62, 65}, 3, 59, 1}, {{67, 71, 74}}};   // low note 59
inline constexpr SlotNotes kO57_0{{{67, 71, 62, 65}, 4, 55, 0}, {{65, 71, 74}}};  // low note 53
inline constexpr SlotNotes kO57_3{{{67, 71, 62, 65}, 4, 53, 3}, {{65, 71, 74}}};
inline constexpr SlotNotes kP4_0{{{65, 68, 60, 63}, 3, 53, 0}, {{65, 68, 72}}};  // low note 53
// O6/0 with the frame placed at range note 107: the highest voices the range dialog allows.
inline constexpr SlotNotes kO6_0At107{{{117, 108, 112, 115}, 3, 105, 0}, {{117, 120, 124}}};
// What ResolveProgression leaves in a slot coded "0".
inline constexpr SlotNotes kEmpty{{{0, 0, 0, 0}, 3, 0, 0}, {{0, 0, 0}}};

inline void SetSlot(Engine& engine, int position, const SlotNotes& notes) {
    engine.resolved[position] = notes.resolved;
    engine.voiced[position] = notes.voiced;
}

inline void SetAllSlots(Engine& engine, const SlotNotes& notes) {
    for (int p = 0; p < kSlotCount; ++p) SetSlot(engine, p, notes);
}

// The "4 / 4" pattern for treble velocity v.
inline MeterPattern FourFourPattern(int v) {
    MeterPattern m;
    m.steps = 8;
    const int voice[] = {0, 2, 0, 1, 0, 2, 1, 0};
    const int velocity[] = {v, v, v - 20, v - 40, v, v - 20, v - 40, v - 20};
    const int octave[] = {-12, -12, 0, 0, 12, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        m.voice[k] = static_cast<std::int8_t>(voice[k]);
        m.velocity[k] = static_cast<std::int8_t>(velocity[k]);
        m.octave[k] = static_cast<std::int8_t>(octave[k]);
    }
    return m;
}

// The "3 / 8" pattern for treble velocity v: three steps a slot keep the streams short.
inline MeterPattern ThreeEightPattern(int v) {
    MeterPattern m;
    m.steps = 3;
    const int voice[] = {0, 1, 2};
    const int velocity[] = {v, v - 20, v};
    const int octave[] = {-12, 0, 0};
    for (int k = 0; k < 3; ++k) {
        m.voice[k] = static_cast<std::int8_t>(voice[k]);
        m.velocity[k] = static_cast<std::int8_t>(velocity[k]);
        m.octave[k] = static_cast<std::int8_t>(octave[k]);
    }
    return m;
}
