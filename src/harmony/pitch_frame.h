// The pitch frame, the fourteen signature kinds and the spelling of the 24 keys.
#pragma once

#include "harmony/harmony_types.h"

// Places the seven letters upward from the range note; a black-key or negative
// range note leaves the frame as it was.
void SetPitchFrame(PitchFrame& frame, int rangeNote);

// Raises or lowers, in place, the notes that equal the frame value of a letter the kind alters.
// Kind 0 and any value outside 1-13 change nothing. 8-bit arithmetic.
void ApplySignature(const PitchFrame& frame, DegreeChord& chord, SignatureKind kind);

// The canonical spelling of key index 0-23; any other index spells as key 0.
KeySpellingResult KeySpelling(int key);

// The tonic letter (C = 0 ... B = 6) of a signature kind.
int TonicLetter(SignatureKind kind);
