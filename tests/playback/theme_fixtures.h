// Themes for the tests that run the whole rebuild (StartPlayback and the edits).
#pragma once

#include "playback/engine.h"

// C major, 4/4 at BPM 120 (block period 1000 ms, arpeggio step 250 ms), range note 60:
// slot 0 O1/0 (chord 60 64 67 71, bass 48, voices 60 64 67, low note 48),
// slot 1 O5/1 (chord 67 71 62 65, bass 59, voices 67 71 74, low note 59),
// slot 2 P4/0 (chord 65 68 60 63, bass 53, voices 65 68 72, low note 53), the rest empty.
// Treble program 41 and bass program 33 (so the arpeggio doubles its low note on channel 2),
// treble velocity 100, bass velocity 90.
inline void SetSmallTheme(ThemeDocument& doc) {
    SetDocumentDefaults(doc);
    SlotText(doc, 0).set("O1/0");
    SlotText(doc, 1).set("O5/1");
    SlotText(doc, 2).set("P4/0");
    doc.trebleProgram.set("41");
    doc.bassProgram.set("33");
    doc.trebleVelocity.set("100");
    doc.bassVelocity.set("90");
}
