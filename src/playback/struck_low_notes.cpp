/*
 * Empties the list of struck low notes or takes one entry off it, closing the gap so that the rest
 * stay oldest first.
 */
#include "playback/struck_low_notes.h"

// Any thread, lock held.
void ClearStruckLowNotes(StruckLowNotes& list, std::uint32_t resets) {
    list.count = 0;
    list.resets = resets;
}

// Any thread, lock held.
bool TakeStruckLowNote(StruckLowNotes& list, int note) {
    for (int i = 0; i < list.count; ++i) {
        if (list.notes[i].note != note) continue;
        for (int j = i + 1; j < list.count; ++j) list.notes[j - 1] = list.notes[j];
        --list.count;
        return true;
    }
    return false;
}
