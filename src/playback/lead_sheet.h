// A lead sheet as MusicXML 4.0: one part on a treble staff, the theme's key, meter and tempo, its
// chord symbols and, for a take, the melody that was played, quantised to the meter's grid.
//
// Times are file ticks of the Standard MIDI File grid (480 a quarter note), as the take's .mid
// places them. The melody is one line: a note ends where the next one starts. Each quarter note
// of a simple meter goes on the sixteenth grid or the eighth-triplet grid, whichever its notes
// fit better; compound meters (6/8, 9/8, 12/8) keep the sixteenth grid. A note that crosses a
// bar line, a chord change or a triplet's quarter is split there and tied, so each chord symbol
// stands before the note or rest that starts its chord.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/theme_document.h"
#include "harmony/chord_name.h"
#include "harmony/harmony_types.h"

struct LeadSheetChord {
    std::int64_t at = 0;  // file ticks
    ChordName name;
};

struct LeadSheetNote {
    std::int64_t start = 0;  // file ticks
    std::int64_t end = 0;
    int note = 60;  // MIDI note number
};

struct LeadSheet {
    std::string title;
    int key = 0;        // 0-23, as the theme's key field
    int meter = 8;      // an index of the meter table, as the theme's meter field
    int bpm = 120;      // beats of the meter a minute, as the tempo cell shows it
    std::uint32_t microsPerQuarter = 500000;  // the tempo the .mid states
    int program = 0;    // the melody's General MIDI program, 0-127
    int channel = 3;    // the melody's MIDI channel, 1-16
    std::int64_t length = 0;             // file ticks; rounded up to whole measures
    std::vector<LeadSheetChord> chords;  // by time, each inside [0, length)
    std::vector<LeadSheetNote> notes;    // by start
};

// Any thread. The names of the sixteen slots as the chord cells' tooltips spell them.
void SlotChordNames(const ThemeDocument& doc, const PitchFrame& frame,
                    std::span<const ResolvedSlot, kSlotCount> resolved,
                    std::span<ChordName, kSlotCount> names);
// Any thread. The theme's own lead sheet: its measures as the mode plays them (8 in block mode,
// a chord symbol on each half measure; 16 in arpeggio mode, one a measure), rests under them.
// False when the theme has no step period (`periodMs` below 1) or no meter.
bool ThemeLeadSheet(const ThemeDocument& doc, std::span<const ChordName, kSlotCount> names,
                    bool arpeggio, int periodMs, const std::string& title, LeadSheet& sheet);
// Any thread. The document's text.
std::string MusicXmlText(const LeadSheet& sheet);
