// A keyboard played as fast as a stress test wants: notes struck and released (some keys held
// for a while), controllers, the sustain pedal, pitch bend and channel pressure, on a few
// channels, with running status wherever the status repeats and clock bytes between. It keeps
// its own record of what it holds, so it can let go of everything at the end, as a player would.
// No allocation: it runs on a JACK process thread.
#pragma once

#include <jack/midiport.h>

#include <cstddef>
#include <cstdint>

struct FloodKeys {
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    bool down[128] = {};
    int held = 0;
    bool sustain = false;
    std::uint8_t lastStatus = 0;  // what running status may leave out next
    long messages = 0;            // channel messages that play (not the clock bytes)
    long strikes = 0;

    std::uint32_t Random() {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return static_cast<std::uint32_t>(seed >> 16);
    }

    // One event into `bytes` (room for 3); its size.
    int Next(std::uint8_t* bytes) {
        const std::uint32_t r = Random();
        if (r % 50 == 0) {  // a clock byte: between messages, it keeps the running status
            bytes[0] = 0xF8;
            return 1;
        }
        const std::uint8_t channel = (r >> 8) % 8 == 0 ? 5 : 0;
        std::uint8_t status = 0;
        std::uint8_t data[2] = {};
        int dataSize = 2;
        const std::uint32_t kind = (r >> 12) % 100;
        if (kind < 60) {
            // Up to eight keys down; a key is let go by note-off or by a note-on of velocity 0.
            std::uint8_t note = static_cast<std::uint8_t>(36 + (r >> 20) % 48);
            const bool release = down[note] || held >= 8;
            if (release && !down[note]) {
                for (note = 0; !down[note]; ++note) {
                }
            }
            down[note] = !release;
            held += release ? -1 : 1;
            strikes += release ? 0 : 1;
            const bool noteOff = release && (r >> 28) % 2 == 0;
            status = static_cast<std::uint8_t>((noteOff ? 0x80 : 0x90) | channel);
            data[0] = note;
            data[1] = release ? (noteOff ? 40 : 0) : static_cast<std::uint8_t>(1 + (r >> 4) % 127);
        } else if (kind < 75) {
            status = static_cast<std::uint8_t>(0xB0 | channel);
            if (kind < 65) {
                sustain = !sustain;
                data[0] = 64;
                data[1] = sustain ? 127 : 0;
            } else {
                data[0] = kind < 70 ? 1 : 7;
                data[1] = static_cast<std::uint8_t>((r >> 4) % 128);
            }
        } else if (kind < 95) {
            status = static_cast<std::uint8_t>(0xE0 | channel);
            data[0] = static_cast<std::uint8_t>((r >> 4) % 128);
            data[1] = static_cast<std::uint8_t>((r >> 20) % 128);
        } else {
            status = static_cast<std::uint8_t>(0xD0 | channel);
            data[0] = static_cast<std::uint8_t>((r >> 4) % 128);
            dataSize = 1;
        }
        ++messages;
        int n = 0;
        if (status != lastStatus) bytes[n++] = status;
        lastStatus = status;
        for (int i = 0; i < dataSize; ++i) bytes[n++] = data[i];
        return n;
    }

    // The messages that let go of every key held and the pedal, into `bytes` (room for 3 each);
    // how many. Each carries its status.
    int LetGo(std::uint8_t (*bytes)[3]) {
        int n = 0;
        for (int note = 0; note < 128; ++note) {
            if (!down[note]) continue;
            down[note] = false;
            bytes[n][0] = 0x80;
            bytes[n][1] = static_cast<std::uint8_t>(note);
            bytes[n][2] = 0;
            ++n;
        }
        if (sustain) {
            bytes[n][0] = 0xB0;
            bytes[n][1] = 64;
            bytes[n][2] = 0;
            ++n;
        }
        sustain = false;
        held = 0;
        lastStatus = 0;
        messages += n;
        return n;
    }
};

// How many events of a flood of `perSecond` fall in the next `frames` frames at `rate`, keeping
// the remainder for the cycles after.
struct FloodPace {
    long perSecond = 10'000;
    long remainder = 0;  // in events x rate

    int EventsIn(std::uint32_t frames, std::uint32_t rate) {
        remainder += perSecond * static_cast<long>(frames);
        const long n = remainder / rate;
        remainder -= n * rate;
        return static_cast<int>(n);
    }
};

// JACK's process thread. Writes this cycle's share of the flood into the MIDI buffer `out`,
// spread over the cycle in time order, each at a frame of its own where it can; returns how
// many went in.
inline int WriteFloodCycle(void* out, std::uint32_t frames, std::uint32_t rate, FloodPace& pace,
                           FloodKeys& keys) {
    const int n = pace.EventsIn(frames, rate);
    int written = 0;
    for (int i = 0; i < n; ++i) {
        std::uint8_t bytes[3];
        const int size = keys.Next(bytes);
        const auto at = static_cast<jack_nframes_t>(static_cast<long>(i) * frames / n);
        if (jack_midi_event_write(out, at, bytes, static_cast<std::size_t>(size)) == 0) ++written;
    }
    return written;
}
