// The MIDI channels of the two parts and of the instrument preview (counted from 1).
#pragma once

inline constexpr int kTrebleChannel = 1;   // block chords and every arpeggio note
inline constexpr int kBassChannel = 2;     // the bass notes
inline constexpr int kPreviewChannel = 4;  // the instrument dialog's preview only
inline constexpr int kClickChannel = 10;   // the metronome: General MIDI's percussion channel
