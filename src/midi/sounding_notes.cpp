/*
 * Keeps the tally per channel and key, masking both so that the indices stay inside the table.
 */
#include "midi/sounding_notes.h"

void CountNoteOn(SoundingNotes& notes, std::uint8_t status, std::uint8_t note,
                 std::uint8_t velocity) {
    std::uint16_t& count = notes.count[status & 0x0F][note & 0x7F];
    if (velocity > 0) {
        if (count < UINT16_MAX) ++count;
    } else if (count > 0) {
        --count;
    }
}
