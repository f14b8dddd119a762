#include "harmony/key_tables.h"

#include <initializer_list>

#include "harmony/pitch_frame.h"

namespace {

bool IsKeyIndex(int key) {
    return key >= 0 && key <= 23;
}
bool IsMajorKey(int key) {
    return key < 12;
}

bool InList(int key, std::initializer_list<int> keys) {
    for (int k : keys) {
        if (k == key) return true;
    }
    return false;
}

// The dominant and the subdominant move the tonic letter up four or three letters within the
// mode; their shifts are keyed on the main key because the letter has already moved.
SignatureKind MoveLetter(SignatureKind mainKind, int letters) {
    const bool majorGroup = mainKind <= 6;
    SignatureKind kind = mainKind + letters;
    if (kind > (majorGroup ? 6 : 13)) kind -= 7;
    return kind;
}

int DominantShift(int key) {
    if (InList(key, {1, 6, 11, 13, 14, 16, 18, 21, 23})) return +1;
    if (InList(key, {3, 8})) return -1;
    return 0;
}

int SubdominantShift(int key) {
    if (InList(key, {1, 13, 16, 18, 23})) return +1;
    if (InList(key, {3, 5, 8, 10, 20})) return -1;
    return 0;
}

// `key` is 0-23 here.
KeySpellingResult SpellRelated(RelatedKey related, int key, SignatureKind mainKind) {
    const bool major = IsMajorKey(key);
    const int tonic = major ? key : key - 12;  // the index of the same tonic among its mode
    switch (related) {
        case RelatedKey::O:
            return KeySpelling(key);
        case RelatedKey::R:
            return KeySpelling(major ? key + 12 : key - 12);
        case RelatedKey::DR:
            return KeySpelling(major ? 12 + (tonic + 7) % 12 : (tonic + 7) % 12);
        case RelatedKey::SR:
            return KeySpelling(major ? 12 + (tonic + 5) % 12 : (tonic + 5) % 12);
        case RelatedKey::P:
            return KeySpelling(major ? 12 + (tonic + 3) % 12 : (tonic + 9) % 12);
        case RelatedKey::D:
            return {MoveLetter(mainKind, 4), DominantShift(key)};
        case RelatedKey::S:
            return {MoveLetter(mainKind, 3), SubdominantShift(key)};
    }
    return KeySpelling(key);
}

}  // namespace

// A key outside 0-23 spells as key 0.
KeySpellingResult RelatedKeySpelling(RelatedKey related, int key) {
    if (!IsKeyIndex(key)) key = 0;
    return SpellRelated(related, key, KeySpelling(key).kind);
}

void BuildKeyTables(KeyTables& tables, const PitchFrame& frame, int key) {
    if (!IsKeyIndex(key)) key = 0;
    const SignatureKind mainKind = KeySpelling(key).kind;
    for (int r = 0; r < kRelatedKeyCount; ++r) {
        BuildRelatedKeyTable(tables, frame, static_cast<RelatedKey>(r), key, mainKind);
    }
}

// A key outside 0-23 builds as key 0 with key 0's kind.
void BuildRelatedKeyTable(KeyTables& tables, const PitchFrame& frame, RelatedKey related, int key,
                          SignatureKind mainKind) {
    if (!IsKeyIndex(key)) {
        key = 0;
        mainKind = KeySpelling(0).kind;
    }
    const KeySpellingResult spelling = SpellRelated(related, key, mainKind);
    ChordTable table;
    for (int d = 0; d < 7; ++d) table.degree[d] = BuildDegreeChord(frame, spelling, d + 1);
    tables[static_cast<int>(related)] = table;
}

DegreeChord BuildDegreeChord(const PitchFrame& frame, KeySpellingResult spelling, int degree) {
    const int tonic = TonicLetter(spelling.kind);
    DegreeChord chord;
    for (int n = 0; n < 4; ++n) {
        chord.note[n] = frame.note[(tonic + degree - 1 + 2 * n) % kLetterCount];
    }
    ApplySignature(frame, chord, spelling.kind);
    for (Note& note : chord.note) note = static_cast<Note>(note + spelling.shift);
    return chord;
}

// A degree outside 1-7 gives no chord (four zeros).
DegreeChord ChordFor(const KeyTables& tables, RelatedKey related, int degree) {
    if (degree < 1 || degree > 7) return {};
    return tables[static_cast<int>(related)].degree[degree - 1];
}
