// The MIDI channels of the two parts, the play-along keys and the instrument preview (counted
// from 1).
#pragma once

inline constexpr int kTrebleChannel = 1;  // block chords and every arpeggio note
inline constexpr int kBassChannel = 2;    // the bass notes
inline constexpr int kPlayAlongChannel = 3;  // keys played along with the theme
inline constexpr int kPreviewChannel = 4;  // the instrument dialog's preview only
