// The MIDI channels of the two parts, the play-along keys, the previews and the metronome
// (counted from 1).
#pragma once

inline constexpr int kTrebleChannel = 1;     // block chords and every arpeggio note
inline constexpr int kBassChannel = 2;       // the bass notes
inline constexpr int kPlayAlongChannel = 3;  // keys played along with the theme
inline constexpr int kPreviewChannel = 4;    // the dialogs' previews only
inline constexpr int kClickChannel = 10;     // the metronome: General MIDI's percussion channel
