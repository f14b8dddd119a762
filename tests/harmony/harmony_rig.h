// The records the harmony operations work on, and small helpers that turn the 8-bit note records
// into plain int arrays for the comparisons.
#pragma once

#include <array>
#include <ostream>

#include "document/theme_document.h"
#include "harmony/harmony_types.h"

struct HarmonyRig {
    ThemeDocument doc;
    PitchFrame frame;  // the frame of range note 60
    KeyTables tables = {};
    ResolvedSlots resolved = {};
    VoicedSlots voiced = {};
};

using Four = std::array<int, 4>;
using Three = std::array<int, 3>;
using Seven = std::array<int, 7>;

inline Four Notes(const DegreeChord& chord) {
    return {chord.note[0], chord.note[1], chord.note[2], chord.note[3]};
}
inline Four Notes(const ResolvedSlot& slot) {
    return {slot.chord[0], slot.chord[1], slot.chord[2], slot.chord[3]};
}
inline Three Notes(const VoicedSlot& slot) {
    return {slot.voiced[0], slot.voiced[1], slot.voiced[2]};
}
inline Seven Notes(const PitchFrame& frame) {
    Seven out{};
    for (int letter = 0; letter < kLetterCount; ++letter) out[letter] = frame.note[letter];
    return out;
}

inline const char* PrefixOf(RelatedKey related) {
    constexpr const char* kNames[kRelatedKeyCount] = {"O", "D", "S", "R", "DR", "SR", "P"};
    return kNames[static_cast<int>(related)];
}

inline std::ostream& operator<<(std::ostream& os, RelatedKey related) {
    return os << PrefixOf(related);
}
