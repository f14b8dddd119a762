// The records of the harmony engine. Every harmony operation works only on the records it is
// given, so any thread may call it on records it owns.
// Notes are MIDI note numbers held as signed 8-bit values;
// arithmetic on them wraps as 8-bit arithmetic does.
#pragma once

#include <array>
#include <cstdint>

#include "document/letters.h"
#include "document/theme_document.h"

using Note = std::int8_t;

// Letters in C-to-B order: C = 0, D = 1, E = 2, F = 3, G = 4, A = 5, B = 6 (document/letters.h).

// The seven natural notes placed upward from the range note, one per letter.
struct PitchFrame {
    Note note[kLetterCount] = {60, 62, 64, 65, 67, 69, 71};
};

// 0-6 the natural major scales on C..B, 7-13 the harmonic minor scales on C..B.
using SignatureKind = int;

struct KeySpellingResult {
    SignatureKind kind;
    int shift;  // -1, 0 or +1 semitone applied to every note of the kind's scale
};

// The order of the prefixes O, D, S, R, DR, SR, P; also the order of the seven chord tables.
enum class RelatedKey : std::uint8_t { O = 0, D, S, R, DR, SR, P };
inline constexpr int kRelatedKeyCount = 7;

// Root, third, fifth, seventh, as the frame places them (not sorted).
struct DegreeChord {
    Note note[4] = {};
};

// Degrees I to VII.
struct ChordTable {
    DegreeChord degree[7];
};
// The seven related-key tables of one key, indexed by RelatedKey.
using KeyTables = std::array<ChordTable, kRelatedKeyCount>;

struct ResolvedSlot {
    Note chord[4] = {};          // all 0 when the slot holds no chord
    std::uint8_t count = 0;      // 3 triad, 4 four-note chord
    Note bass = 0;               // the inversion's chord note, 12 lower
    std::uint8_t inversion = 0;  // 0 root, 1 third, 2 fifth, 3 seventh
};

// Three upper voices, lowest first.
struct VoicedSlot {
    Note voiced[3] = {};
};

// The sixteen slots in playing order.
using ResolvedSlots = std::array<ResolvedSlot, kSlotCount>;
using VoicedSlots = std::array<VoicedSlot, kSlotCount>;

inline bool HoldsChord(const ResolvedSlot& slot) {
    return slot.chord[0] != 0;
}
