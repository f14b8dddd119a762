// What a played note is to the chord of the slot it falls in: one of the chord's notes, a note
// of the scale of the key the chord is drawn from (its related key), or outside that key.
#pragma once

#include <cstdint>

#include "harmony/chord_name.h"

enum class NoteRole : std::uint8_t {
    ChordTone,
    ScaleTone,
    Outside,
};

// Pitch classes as bits, C = bit 0.
struct SlotTones {
    std::uint16_t chord = 0;
    std::uint16_t scale = 0;
};

// Any thread. The tones of a named slot in key 0-23 (any other as 0): its chord's notes, the bass
// of an inversion among them, and the scale of its related key (a minor key's harmonic minor, as
// its chords are built). An empty slot has no chord tone and the scale of the key itself.
SlotTones SlotTonesOf(const ChordName& name, int key);
// Any thread. The role of MIDI note `note` against the tones.
NoteRole RoleOf(int note, const SlotTones& tones);
