#include "harmony/chord_keys.h"

#include <bit>

#include "harmony/chord_code.h"
#include "harmony/key_tables.h"

namespace {

constexpr std::uint16_t kAllClasses = 0x0FFF;
// For each pitch class its white key's place in C-to-B order (-1 for a black key).
constexpr int kWhitePlace[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};

std::uint16_t ClassOf(Note note) {
    return static_cast<std::uint16_t>(1u << (((note % 12) + 12) % 12));
}

std::uint16_t Rotate(std::uint16_t set, int semitones) {
    const int s = ((semitones % 12) + 12) % 12;
    return static_cast<std::uint16_t>(((set << s) | (set >> (12 - s))) & kAllClasses);
}

}  // namespace

ChordTones SlotChordTones(const ResolvedSlot& slot, const KeyTables& tables,
                          std::string_view code) {
    ChordTones tones;
    if (!HoldsChord(slot)) return tones;
    const int count = slot.count == 4 ? 4 : 3;
    for (int k = 0; k < count; ++k) tones.chord |= ClassOf(slot.chord[k]);
    const PrefixReading prefix = ReadPrefix(code);
    const ChordTable& table =
        tables[static_cast<int>(prefix.recognised ? prefix.related : RelatedKey::O)];
    for (const DegreeChord& degree : table.degree) tones.scale |= ClassOf(degree.note[0]);
    tones.scale |= tones.chord;  // a hand-edited code's chord is never left out of its scale
    return tones;
}

ChordTones TransposeChordTones(ChordTones tones, int semitones) {
    return {Rotate(tones.chord, semitones), Rotate(tones.scale, semitones)};
}

int ChordKeyNote(int key, ChordTones tones) {
    const int place = kWhitePlace[key % 12];
    if (tones.chord == 0 || place < 0) return key;
    // The chord's tones upward from the octave's C, then the rest of the scale the same way; a
    // set of fewer than seven classes (only a hand-made one) starts again from the chord.
    const std::uint16_t groups[2] = {tones.chord,
                                     static_cast<std::uint16_t>(tones.scale & ~tones.chord)};
    int left = place % std::popcount(static_cast<unsigned>(tones.chord | tones.scale));
    int found = 0;
    for (const std::uint16_t group : groups) {
        for (int pc = 0; pc < 12; ++pc) {
            if (((group >> pc) & 1u) != 0 && left-- == 0) found = pc;
        }
    }
    int note = key - key % 12 + found;
    if (note > 127) note -= 12;
    return note;
}

std::uint32_t PackChordTones(ChordTones tones) {
    return std::uint32_t{tones.chord} | std::uint32_t{tones.scale} << 12;
}

ChordTones UnpackChordTones(std::uint32_t word) {
    return {static_cast<std::uint16_t>(word & kAllClasses),
            static_cast<std::uint16_t>((word >> 12) & kAllClasses)};
}
