// One message for the synthesizer with the time it was due, as it travels from the sending
// threads to the audio thread.
#pragma once

#include <cstdint>

enum class MessageKind : std::uint8_t {
    Short,    // a channel message: status, data1, data2
    Reset,    // silence every sounding voice but the play-along channel's; programs stay
    Silence,  // silence every sounding voice; programs stay (after a release was lost)
};

struct TimedMessage {
    std::int64_t dueNs = 0;  // CLOCK_MONOTONIC
    MessageKind kind = MessageKind::Short;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// Any thread. A new strike: the only kind of message the queue may drop when it is full.
inline bool IsStrike(const TimedMessage& m) {
    return m.kind == MessageKind::Short && (m.status & 0xF0) == 0x90 && m.data2 > 0;
}
