// Reading the byte stream of a MIDI source: whole channel messages out, everything else dropped.
// What a keyboard plays sounds on channel 3 whatever channel it was sent on, and a note off
// becomes a note-on of velocity 0, the only release this program sends.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t kInputChannel = 2;  // channel 3, counted from 0

struct InputMessage {
    std::uint8_t status = 0;  // 0x92 note-on (velocity 0: release), 0xB2, 0xC2, 0xD2 or 0xE2
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;  // 0 for program change and channel pressure
};

// The state between bytes: running status and the data bytes gathered so far. Fixed size; one
// record per source.
struct MidiInParser {
    std::uint8_t status = 0;  // the running status, 0 when none (after a system message)
    std::uint8_t data[2] = {};
    std::uint8_t count = 0;  // data bytes gathered for `status`
    bool inSysEx = false;    // between 0xF0 and its end
};

// The MIDI input thread; no allocation. Takes one byte; true when it completes a message that
// plays (note on and off, controller, program change, channel pressure, pitch bend), which is
// then in `out`, rewritten to channel 3. Real-time bytes (clock, start, active sensing...) are
// skipped wherever they fall, even inside another message; SysEx and the other system messages
// are skipped whole and end the running status; polyphonic pressure is read and dropped; data
// bytes with no status before them are dropped.
bool MidiInFeed(MidiInParser& parser, std::uint8_t byte, InputMessage& out);
