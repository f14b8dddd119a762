// The seven related-key chord tables of the current key.
#pragma once

#include "harmony/harmony_types.h"

// The kind and shift with which a related key of key index 0-23 is spelled.
KeySpellingResult RelatedKeySpelling(RelatedKey related, int key);

// Rebuilds all seven tables from the key and the current frame, in the order
// O, D, S, R, DR, SR, P. A key outside 0-23 builds as key 0.
void BuildKeyTables(KeyTables& tables, const PitchFrame& frame, int key);
// Replaces one related key's table; `mainKind` is the main key's signature kind.
void BuildRelatedKeyTable(KeyTables& tables, const PitchFrame& frame, RelatedKey related, int key,
                          SignatureKind mainKind);
// The chord on degree 1-7 of the key so spelled, from the frame's letters: root, third, fifth and
// seventh are every other scale letter from the degree's own.
DegreeChord BuildDegreeChord(const PitchFrame& frame, KeySpellingResult spelling, int degree);
// Degree 1-7.
DegreeChord ChordFor(const KeyTables& tables, RelatedKey related, int degree);
