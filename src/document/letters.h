// The seven note letters, C to B, and the pitch classes of their natural notes: the one table
// that the pitch frame, the chord names, the range names and the range dialog read.
#pragma once

inline constexpr int kLetterCount = 7;
inline constexpr const char* kLetterNames[kLetterCount] = {"C", "D", "E", "F", "G", "A", "B"};
inline constexpr int kLetterPitchClass[kLetterCount] = {0, 2, 4, 5, 7, 9, 11};

// The letter that spells pitch class 0-11 plainly: its own natural note, else the sharp of the
// letter below.
constexpr int PlainLetter(int pitchClass) {
    int letter = 0;
    while (letter + 1 < kLetterCount && kLetterPitchClass[letter + 1] <= pitchClass) ++letter;
    return letter;
}
constexpr bool IsNaturalPitchClass(int pitchClass) {
    return kLetterPitchClass[PlainLetter(pitchClass)] == pitchClass;
}
