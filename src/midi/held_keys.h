// What the keyboard still holds down on channel 3, so that Stop, closing and a lost source
// release exactly what sounds and no more; and for each key held, the note its strike sounded
// (itself, unless the keys follow the chord), so that its release ends that note.
#pragma once

#include <cstdint>

#include "midi/midi_in_parse.h"

// The most releases HeldKeysReleases gives: every key, then sustain, sostenuto and soft off.
inline constexpr int kMaxHeldReleases = 128 + 3;

// Fixed size. Not synchronised: one thread at a time updates it and asks for its releases (the
// input back end, which also sends what it gives).
struct HeldKeys {
    bool down[128] = {};     // sounded and not yet released
    // Per key struck and not yet let go: the note its strike sounded, plus one (0: not held).
    std::uint8_t sounds[128] = {};
    bool sustain = false;    // controller 64 at 64 or more
    bool sostenuto = false;  // controller 66
    bool soft = false;       // controller 67
};

// Follows one message sent on the input's channel (as MidiInFeed gives it).
void HeldKeysApply(HeldKeys& keys, const InputMessage& message);
// Follows one message of the keyboard as it was struck, and returns the message to send for it:
// a strike sounds `sounded` (0-127; any other number: the key itself), a release ends the note
// that the key's strike sounded (the key itself for a key not held), all else goes as it is.
InputMessage HeldKeysPlay(HeldKeys& keys, const InputMessage& struck, int sounded);
// Writes to `out` (room for kMaxHeldReleases) the messages that silence what the keys hold: a
// release for every key down, then each pedal that is on set back to 0; and clears the record.
// Returns how many it wrote.
int HeldKeysReleases(HeldKeys& keys, InputMessage* out);
