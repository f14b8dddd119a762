// Chord names as written for a transposing instrument: B♭, E♭ or F.
#pragma once

#include <optional>
#include <string_view>

#include "harmony/chord_name.h"

// What the player's instrument sounds of a written C: concert pitch, or a major second (B♭), a
// major sixth (E♭) or a perfect fifth (F) below it. The part is written that much higher.
enum class Transposition { Concert, Bb, Eb, F };

// Any thread. "Bb", "Eb" or "F"; nothing for any other text.
std::optional<Transposition> ParseTransposition(std::string_view text);
// Any thread. The chord as written for the instrument: root, bass and notes moved up by the
// interval, each letter moved as the interval moves it (F♯ for B♭ is G♯), respelled only where
// that would need more than a double sharp or flat.
ChordName TransposedChord(const ChordName& name, Transposition transposition);
