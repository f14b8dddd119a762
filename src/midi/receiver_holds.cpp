/*
 * Writes the controller messages that end held notes and pedals, two per channel, into the
 * caller's array.
 */
#include "midi/receiver_holds.h"

#include "midi/channels.h"

namespace {

constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kAllNotesOff = 123;
constexpr std::uint8_t kSustain = 64;
constexpr int kDrumChannel = 10;  // a General MIDI receiver's percussion

}  // namespace

int HoldOffMessages(bool playAlongToo, ControlMessage (&out)[kMaxHoldOffMessages]) {
    const int channels[] = {kTrebleChannel, kBassChannel, kPlayAlongChannel, kPreviewChannel,
                            kDrumChannel};
    int n = 0;
    for (const int channel : channels) {
        if (channel == kPlayAlongChannel && !playAlongToo) continue;
        // Channels count from 1 here but from 0 in the status byte: channel 10 gives 0xB0 | 9 =
        // 0xB9.
        const auto status = static_cast<std::uint8_t>(kControlChange | (channel - 1));
        out[n++] = {status, kAllNotesOff, 0};
        out[n++] = {status, kSustain, 0};
    }
    return n;
}
