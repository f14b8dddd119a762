#include "midi/midi_in_parse.h"

namespace {

// Any thread. How many data bytes a channel status takes.
int DataBytes(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

bool MidiInFeed(MidiInParser& parser, std::uint8_t byte, InputMessage& out) {
    if (byte >= 0xF8) return false;  // real time: leaves everything around it as it was
    if (byte >= 0xF0) {
        // SysEx and the system common messages: their data bytes follow with no channel status,
        // so clearing the running status drops them. 0xF7 ends a SysEx.
        parser.inSysEx = byte == 0xF0;
        parser.status = 0;
        parser.count = 0;
        return false;
    }
    if (byte >= 0x80) {
        parser.inSysEx = false;  // a status byte also ends an unterminated SysEx
        parser.status = byte;
        parser.count = 0;
        return false;
    }
    if (parser.inSysEx || parser.status == 0) return false;

    parser.data[parser.count++] = byte;
    if (parser.count < DataBytes(parser.status)) return false;
    parser.count = 0;  // running status: the next data byte starts the same kind again

    const std::uint8_t kind = parser.status & 0xF0;
    const std::uint8_t data2 = DataBytes(parser.status) == 2 ? parser.data[1] : 0;
    switch (kind) {
        case 0x80:  // note off, whatever its release velocity
            out = {static_cast<std::uint8_t>(0x90 | kInputChannel), parser.data[0], 0};
            return true;
        case 0xA0:  // polyphonic pressure: not played
            return false;
        default:
            out = {static_cast<std::uint8_t>(kind | kInputChannel), parser.data[0], data2};
            return true;
    }
}
