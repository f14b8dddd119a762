// The Roman numeral of a slot's chord, relative to the theme's key. One notation for every code:
// - the degree is a Roman numeral, upper case for a chord on a major third (major, augmented,
//   dominant and major sevenths), lower case for one on a minor third;
// - after it the quality: "°" diminished, "ø" half-diminished, "+" augmented, "maj" a major
//   seventh ("Imaj7", "imaj7" minor with a major seventh, "III+maj7");
// - then the inversion in figures: a triad "", "6", "64"; a four-note chord "7", "65", "43", "42";
// - the main key's chords and the parallel key's are numbered from the main tonic, with ♭ or ♯
//   where the root lies off the main key's scale (major, or harmonic minor): ♭VI, ♭III+, iv;
// - a chord of another related key is applied, X/Y: X its numeral in that key, Y the numeral of
//   that key's tonic in the main key (V7/V, ii/IV, V/vi; in a minor key V/v, IV/♭VII); a related
//   key's own tonic chord is named as Y alone (D1/0 in C major is V, R17/0 is vimaj7).
// The ASCII form writes b, #, o, % for ♭, ♯, °, ø.
#pragma once

#include <string>

#include "harmony/chord_name.h"

// Any thread. The numeral of a chord named by NameChord in key 0-23 (any other as 0); empty for
// an empty slot. A bass that is none of the chord's notes (kept by a code without an inversion
// digit) is not shown: the figures are the root position's.
std::string ChordNumeralText(const ChordName& name, int key, AccidentalSigns signs);
