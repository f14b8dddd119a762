// The one count of the notes that sound: strikes not yet released, per channel (0-15) and note,
// so that whoever ends a stream (a reset of the output, the end of an exported take) releases
// each as many times as it was struck.
#pragma once

#include <cstdint>

struct SoundingNotes {
    std::uint16_t count[16][128] = {};
};

// Any thread, on a count it owns (or under its owner's lock). A note-on (status 0x9n) with a
// velocity counts up, one of velocity 0 counts down when the key was struck; a release of a key
// that never sounded has nothing to take back. The count stops at its largest value.
void CountNoteOn(SoundingNotes& notes, std::uint8_t status, std::uint8_t note,
                 std::uint8_t velocity);

// As above. Calls release(channel, note) once for each strike still counted, channel by channel
// and note by note upward, and forgets them.
template <typename Release>
void ReleaseSounding(SoundingNotes& notes, Release&& release) {
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) {
            for (std::uint16_t& n = notes.count[channel][note]; n > 0; --n) release(channel, note);
        }
    }
}
