/*
 * Maps a control's id to the undo step it may make, from the id alone and without touching the
 * document. Chord cells are recognised by their id range, the other controls one by one.
 */
#include "shell/command_edits.h"

#include "shell/main_controls.h"

std::optional<Edit> RecordedEditOf(int id) {
    if (id >= kFirstChordCell && id <= kLastChordCell) {
        // The step also carries the cell's slot, since the kind alone would not tell which chord
        // it concerns.
        return Edit{EditKind::Chord, ChordCellSlotCode(id)};
    }
    switch (id) {
        case kKeyCell:
            return Edit{EditKind::Key};
        case kMeterCell:
            return Edit{EditKind::Meter};
        case kTempoCell:
            return Edit{EditKind::Tempo};
        case kBassProgramCell:
            return Edit{EditKind::BassInstrument};
        case kTrebleProgramCell:
            return Edit{EditKind::TrebleInstrument};
        case kArpeggioCheckBox:
            return Edit{EditKind::Arpeggio};
        case kRangeCell:
            return Edit{EditKind::Range};
        case kTrebleVelocityCell:
            return Edit{EditKind::TrebleVelocity};
        case kBassVelocityCell:
            return Edit{EditKind::BassVelocity};
        case kBassProgramUp:
        // Both directions give the same kind, which differs from that of the program cell itself.
        case kBassProgramDown:
            return Edit{EditKind::BassProgramButton};
        case kTrebleProgramUp:
        case kTrebleProgramDown:
            return Edit{EditKind::TrebleProgramButton};
        default:
            return std::nullopt;  // the theme cell, save, play, stop, unknown ids
    }
}
