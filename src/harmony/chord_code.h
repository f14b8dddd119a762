// Reading a chord code such as O57/1: related-key prefix, degree, optional seventh, "/" and the
// inversion digit. One reader serves the resolution, the cell label and the chord dialog.
#pragma once

#include <string>
#include <string_view>

#include "harmony/harmony_types.h"

struct PrefixReading {
    bool recognised = false;  // false: no prefix matched, length 0
    RelatedKey related = RelatedKey::O;
    int length = 0;
};

// Compares the start of the code with O, DR, SR, D, S, R, P in that order.
PrefixReading ReadPrefix(std::string_view code);

// The positional reading: degree at n, seventh test at n + 1, inversion at n + 3 (seventh) or
// n + 2 (triad); the separator is skipped unseen. A position past the end holds '\0'.
struct ChordCodeReading {
    PrefixReading prefix;
    char degree = '\0';     // the character at n, whatever it is
    bool seventh = false;   // the character at n + 1 is '7'
    char inversion = '\0';  // the character at the inversion position, whatever it is
};

ChordCodeReading ReadChordCode(std::string_view code);

// The chord dialog's reading, left to right and more lenient: the degree counts only when it is
// 1-7 (and only then is a following "7" its seventh); the character at the reading position (the
// "/" of a well-formed code) is skipped unseen and the one after it is the inversion.
struct ChordCodeChoices {
    PrefixReading prefix;
    int degree = 0;       // 1-7; 0 for none
    bool seventh = false;
    int inversion = -1;   // 0-3; -1 for none
};

// Any thread.
ChordCodeChoices ReadChordCodeChoices(std::string_view code);

// Any thread. The prefix a code writes for the related key: "O", "D", ... "P".
std::string_view RelatedKeyPrefix(RelatedKey related);
// Any thread. The code in full, as the theme file writes it: "DR57/1" for (DR, 5, seventh, 1).
std::string WriteChordCode(RelatedKey related, int degree, bool seventh, int inversion);
