// The chord a dialog's preview sounds: the record, apart from the operations, so that the Engine
// record can hold the one that sounds.
#pragma once

#include "harmony/chord_name.h"

struct PreviewChord {
    int count = 0;                   // 0: nothing to sound
    int note[kMaxStruckNotes] = {};  // bass first, then the chord notes, as block mode strikes them
    bool operator==(const PreviewChord&) const = default;
};
