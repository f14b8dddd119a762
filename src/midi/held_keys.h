// What the keyboard still holds down on channel 3, so that Stop, closing and a lost source
// release exactly what sounds and no more.
#pragma once

#include <cstdint>

#include "midi/midi_in_parse.h"

// The most releases HeldKeysReleases gives: every key, then sustain, sostenuto and soft off.
inline constexpr int kMaxHeldReleases = 128 + 3;

// Fixed size. Not synchronised: one thread at a time updates it and asks for its releases (the
// input back end, which also sends what it gives).
struct HeldKeys {
    bool down[128] = {};     // struck and not yet released
    bool sustain = false;    // controller 64 at 64 or more
    bool sostenuto = false;  // controller 66
    bool soft = false;       // controller 67
};

// Follows one message of the input (as MidiInFeed gives it).
void HeldKeysApply(HeldKeys& keys, const InputMessage& message);
// Writes to `out` (room for kMaxHeldReleases) the messages that silence what the keys hold: a
// release for every key down, then each pedal that is on set back to 0; and clears the record.
// Returns how many it wrote.
int HeldKeysReleases(HeldKeys& keys, InputMessage* out);
