// Reading a Standard MIDI File: the channel messages of all its tracks on one time line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SmfMessage {
    std::int64_t tick = 0;  // absolute, in the file's ticks
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;  // 0 for the one-byte messages
};

struct SmfContents {
    int ticksPerQuarter = 0;
    std::int64_t lastTick = 0;         // the latest event of any track, its end included
    std::vector<SmfMessage> messages;  // by tick; at equal ticks in the order of the tracks
};

// Any thread. Reads the header and every track (running status, meta and system exclusive
// events skipped). False with `error` (one line) for bytes that are no such file, a file timed in
// SMPTE frames, or a track that ends inside an event.
bool ReadSmf(std::span<const std::uint8_t> bytes, SmfContents& contents, std::string& error);
