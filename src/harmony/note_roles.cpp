/*
 * Reduces a chord and its related key to two pitch-class masks, against which a note in any octave
 * is tested.
 */
#include "harmony/note_roles.h"

#include "harmony/key_tables.h"

namespace {

std::uint16_t Bit(int note) {
    // Adding 12 before the second modulo keeps the shift count in 0-11 for negative notes: -1
    // gives bit 11.
    return static_cast<std::uint16_t>(1u << (((note % 12) + 12) % 12));
}

}  // namespace

SlotTones SlotTonesOf(const ChordName& name, int key) {
    SlotTones tones;
    const RelatedKey related = name.holdsChord ? name.related : RelatedKey::O;
    // The roots of the seven degrees are the scale; the frame moves octaves only.
    const KeySpellingResult spelling = RelatedKeySpelling(related, key);
    for (int degree = 1; degree <= 7; ++degree) {
        tones.scale |= Bit(BuildDegreeChord(PitchFrame{}, spelling, degree).note[0]);
    }
    if (name.holdsChord) {
        for (int n = 0; n < name.noteCount; ++n) tones.chord |= Bit(name.notes[n].note);
    }
    return tones;
}

NoteRole RoleOf(int note, const SlotTones& tones) {
    // Tested first, since a chord note that also lies in the scale must count as a chord tone.
    if ((tones.chord & Bit(note)) != 0) return NoteRole::ChordTone;
    if ((tones.scale & Bit(note)) != 0) return NoteRole::ScaleTone;
    return NoteRole::Outside;
}
