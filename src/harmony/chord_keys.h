// Keys that follow the chord: the note each key of a keyboard plays over a chord, so that a
// player without keyboard skills finds notes that fit. In every octave (C up to B) the seven
// white keys play, from C upward, first the chord's tones and then the rest of its scale (the
// scale of the related key the chord comes from: natural major, or harmonic minor), each group
// in rising pitch and all of it inside that octave: over G7 in C major, C D E F play D F G B and
// G A B play C E A. The black keys play as they are.
#pragma once

#include <cstdint>
#include <string_view>

#include "harmony/harmony_types.h"

// Pitch-class sets, bit 0 for C up to bit 11 for B.
struct ChordTones {
    std::uint16_t chord = 0;  // 0: no chord, every key plays as it is
    std::uint16_t scale = 0;  // the chord's scale; it holds the chord's tones
};

// Any thread. The tones of a resolved slot whose code is `code`, from the tables it was resolved
// with; no chord for a slot that holds none.
ChordTones SlotChordTones(const ResolvedSlot& slot, const KeyTables& tables, std::string_view code);
// Any thread. The same tones `semitones` higher (any number, negative too).
ChordTones TransposeChordTones(ChordTones tones, int semitones);
// Any thread; no allocation. The note MIDI key `key` (0-127) plays over `tones`: a white key its
// place's tone in its own octave (an octave lower where that would pass 127), a black key, or
// any key over no chord, itself.
int ChordKeyNote(int key, ChordTones tones);
// Any thread. Both sets in one word (chord in bits 0-11, scale in bits 12-23), and back.
std::uint32_t PackChordTones(ChordTones tones);
ChordTones UnpackChordTones(std::uint32_t word);
