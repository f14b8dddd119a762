// The exported stream as a Standard MIDI File on the musical grid: in block mode one tick is half
// a measure, in arpeggio mode one eighth note; the start's program changes and tick 0 both sit at
// the file's beginning, so the first chord starts on the first bar line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "export/virtual_playback.h"
#include "playback/midi_grid.h"

// The export's one thread. Plays `passes` passes of a started playback (which must have a step
// period) and writes the file at `path` as it goes, whole or not at all: a first track with the
// tempo, the time signature and `title` as its name, and a second track with both parts in send
// order (channel 1 treble, channel 2 bass), ending with the release of every note still
// sounding. With the metronome on or a drum groove, a third track holds channel 10 (the clicks,
// or the drums named "Drums"), each at its own
// time. False with `error` set when the file would be too large or cannot be written.
bool WriteMidiFile(VirtualPlayback& run, int passes, std::string_view title,
                   const std::string& path, MidiGrid& grid, std::string& error);
