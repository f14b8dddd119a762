/*
 * Keeps a record of the notes and pedals left on by the messages sent, so that they can be ended
 * later. HeldKeysPlay swaps a struck key's note for the one to sound and passes the result to
 * HeldKeysApply, which updates the record; HeldKeysReleases turns what remains into messages and
 * empties it.
 */
#include "midi/held_keys.h"

namespace {

constexpr std::uint8_t kNoteOn = 0x90 | kInputChannel;
constexpr std::uint8_t kController = 0xB0 | kInputChannel;
constexpr std::uint8_t kSustain = 64;
constexpr std::uint8_t kSostenuto = 66;
constexpr std::uint8_t kSoft = 67;

}  // namespace

// The thread that owns the record.
void HeldKeysApply(HeldKeys& keys, const InputMessage& message) {
    if (message.status == kNoteOn) {
        // Velocity 0 counts as a release; the mask keeps the index within the 128 entries.
        keys.down[message.data1 & 0x7F] = message.data2 > 0;
    } else if (message.status == kController) {
        const bool on = message.data2 >= 64;
        if (message.data1 == kSustain) keys.sustain = on;
        if (message.data1 == kSostenuto) keys.sostenuto = on;
        if (message.data1 == kSoft) keys.soft = on;
        // All sound off, reset all controllers and all notes off clear what they name.
        if (message.data1 == 120 || message.data1 == 123) {
            for (bool& key : keys.down) key = false;
            for (std::uint8_t& key : keys.sounds) key = 0;
        }
        if (message.data1 == 120 || message.data1 == 121) {
            keys.sustain = keys.sostenuto = keys.soft = false;
        }
    }
}

// The thread that owns the record.
InputMessage HeldKeysPlay(HeldKeys& keys, const InputMessage& struck, int sounded) {
    InputMessage played = struck;
    if (struck.status == kNoteOn) {
        std::uint8_t& sounds = keys.sounds[struck.data1 & 0x7F];
        if (struck.data2 > 0) {
            if (sounded >= 0 && sounded <= 127) played.data1 = static_cast<std::uint8_t>(sounded);
            // Plus one keeps note 0 apart from "not held": key 60 sounding 64 stores 65, and its
            // release sends 64 whatever `sounded` is by then.
            sounds = static_cast<std::uint8_t>(played.data1 + 1);
        } else if (sounds != 0) {
            played.data1 = static_cast<std::uint8_t>(sounds - 1);
            sounds = 0;
        }
    }
    // The message as sent, not as struck: `down` is indexed by sounded note, `sounds` by struck
    // key.
    HeldKeysApply(keys, played);
    return played;
}

// The thread that owns the record.
int HeldKeysReleases(HeldKeys& keys, InputMessage* out) {
    int n = 0;
    for (int note = 0; note < 128; ++note) {
        if (keys.down[note]) out[n++] = {kNoteOn, static_cast<std::uint8_t>(note), 0};
    }
    if (keys.sustain) out[n++] = {kController, kSustain, 0};
    if (keys.sostenuto) out[n++] = {kController, kSostenuto, 0};
    if (keys.soft) out[n++] = {kController, kSoft, 0};
    // Also forgets `sounds`, so a key let go after this sends its own note.
    keys = HeldKeys{};
    return n;
}
