// Which code of a key a held chord is: the MIDI notes a keyboard holds (the lowest is the bass),
// read as the related key, degree, seventh and bass note of the key's codes.
#pragma once

#include <span>
#include <string>

struct RecognisedChord {
    std::string code;  // as the theme file writes it ("R57/1"); empty when no note was given
    // The code strikes exactly the pitch classes held, with the held bass. When false, `code` is
    // the nearest: the fewest notes held that it lacks and notes it adds, the bass counting too.
    bool exact = false;
};

// Any thread. The code of key 0-23 (any other as key 0) for `notes` (MIDI note numbers, any order,
// doubled notes and octaves alike). Of codes that strike the same notes, the key itself comes
// first, then the related keys in code order (D, S, R, DR, SR, P), the triad before the seventh.
RecognisedChord RecogniseChord(std::span<const int> notes, int key);
