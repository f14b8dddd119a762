#include "harmony/resolve.h"

#include "harmony/chord_code.h"
#include "harmony/key_tables.h"

namespace {

// The bass sounds an octave below the chord note it takes, with 8-bit wrap.
Note OctaveBelow(Note note) {
    return static_cast<Note>(note - 12);
}

}  // namespace

void ApplyCodeReading(const ChordCodeReading& reading, const DegreeChord& chord,
                      ResolvedSlot& slot) {
    for (int n = 0; n < 4; ++n) slot.chord[n] = chord.note[n];
    slot.count = reading.seventh ? 4 : 3;

    // Any other inversion character, or none, keeps the bass and inversion of the last resolution.
    switch (reading.inversion) {
        case '0':
        case '1':
        case '2': {
            const int inversion = reading.inversion - '0';
            slot.bass = OctaveBelow(slot.chord[inversion]);
            slot.inversion = static_cast<std::uint8_t>(inversion);
            break;
        }
        case '3':
            if (slot.count == 4) {
                slot.bass = OctaveBelow(slot.chord[3]);
                slot.inversion = 3;
            } else {  // a triad has no seventh to put in the bass: root position
                slot.bass = OctaveBelow(slot.chord[0]);
                slot.inversion = 0;
            }
            break;
        default:
            break;
    }
}

void ResolveSlot(ResolvedSlots& slots, const KeyTables& tables, int position,
                 std::string_view code) {
    if (position < 0 || position >= kSlotCount) return;
    const ChordCodeReading reading = ReadChordCode(code);
    DegreeChord chord;
    if (reading.prefix.recognised && reading.degree >= '1' && reading.degree <= '7') {
        chord = ChordFor(tables, reading.prefix.related, reading.degree - '0');
    }
    ApplyCodeReading(reading, chord, slots[position]);
}

void ResolveProgression(ResolvedSlots& slots, KeyTables& tables, const PitchFrame& frame,
                        const ThemeDocument& doc) {
    BuildKeyTables(tables, frame, TextToInt(doc.key));
    for (int p = 0; p < kSlotCount; ++p) ResolveSlot(slots, tables, p, SlotText(doc, p).view());
}
