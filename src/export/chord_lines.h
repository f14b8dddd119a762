// The --chords listing: one line per playing position, "POSITION\tCODE\tLABEL\tNAME\tNOTES".
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "playback/engine.h"
#include "rules/chord_chart.h"

// The columns a line may add after its first five, in this order.
struct ChordColumns {
    bool numerals = false;  // the Roman numeral in the key (harmony/chord_numeral.h), ASCII
    Transposition transposition = Transposition::Concert;  // else: the name written for it
};

// Appends the sixteen lines of the engine's document as resolved at its last Play:
// position 0-15, the code, the cell label, the chord name in ASCII ("-" for an empty slot) and the
// MIDI notes block mode strikes, bass first, space-separated (nothing for an empty slot); then the
// columns asked for ("-" for an empty slot).
void AppendChordLines(const Engine& engine, std::string& text, ChordColumns columns = {});

// Writes those lines to `out`; false when writing fails.
bool WriteChordLines(const Engine& engine, std::FILE* out, ChordColumns columns = {});

// Appends the --suggest lines for playing position 0-15: one per ranked code, best first, the code
// as the theme file writes it, a tab and its name as the --chords lines spell it.
void AppendSuggestionLines(const Engine& engine, int position, std::string& text);

// Appends the --recognise line: the code of key 0-23 for the MIDI notes held (the lowest the bass),
// a tab and its name as the --chords lines spell it (range note 60). Returns whether the code
// strikes exactly those notes (false: the nearest code).
bool AppendRecognisedLine(int key, std::span<const int> notes, std::string& text);
