// What a reset sends a receiver beyond the releases of the notes the output counted: All Notes Off
// and sustain off on each channel we play on, so that notes whose release got lost on the way
// (a reader that stalled and missed cycles) and a held pedal end too. Only the MIDI port sends
// them: the built-in synthesizer and the recorded stream need no more than the releases.
#pragma once

#include <cstdint>

struct ControlMessage {
    std::uint8_t status;
    std::uint8_t controller;
    std::uint8_t value;
};

// Channels 1, 2, 4 and 10 with two messages each, and channel 3 with two more.
inline constexpr int kMaxHoldOffMessages = 10;

// Any thread. Fills `out` with CC 123 (All Notes Off) then CC 64 = 0 on channels 1, 2, 4 and 10,
// and also on channel 3 (the play-along channel, whose held key the edits' resets leave sounding)
// when `playAlongToo`; returns how many.
int HoldOffMessages(bool playAlongToo, ControlMessage (&out)[kMaxHoldOffMessages]);
