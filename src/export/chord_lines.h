// The --chords listing: one line per playing position, "POSITION\tCODE\tLABEL\tNAME\tNOTES".
#pragma once

#include <cstdio>
#include <string>

#include "playback/engine.h"
#include "rules/chord_chart.h"

// Appends the sixteen lines of the engine's document as resolved at its last Play:
// position 0-15, the code, the cell label, the chord name in ASCII ("-" for an empty slot) and the
// MIDI notes block mode strikes, bass first, space-separated (nothing for an empty slot). For a
// transposing instrument the name and the notes are as written for it.
void AppendChordLines(const Engine& engine, std::string& text,
                      Transposition transposition = Transposition::Concert);

// Writes those lines to `out`; false when writing fails.
bool WriteChordLines(const Engine& engine, std::FILE* out,
                     Transposition transposition = Transposition::Concert);
