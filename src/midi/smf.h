// Building a Standard MIDI File: tracks of time-stamped events, and the file's bytes.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct SmfTrack {
    std::vector<std::uint8_t> bytes;  // the events, without the "MTrk" header
    std::int64_t lastTick = 0;        // absolute time of the last event written
};

// Every event goes at an absolute tick not earlier than the one before it in the same track.
void AppendMidiEvent(SmfTrack& track, std::int64_t tick, std::uint8_t status, std::uint8_t data1,
                     std::uint8_t data2);  // a program change (0xCn) writes one data byte
void AppendMetaEvent(SmfTrack& track, std::int64_t tick, std::uint8_t type,
                     std::span<const std::uint8_t> data);
void AppendTrackName(SmfTrack& track, std::string_view name);  // at tick 0
void AppendTempo(SmfTrack& track, std::int64_t tick, std::uint32_t microsPerQuarter);
void AppendTimeSignature(SmfTrack& track, std::int64_t tick, int numerator, int denominator,
                         int clocksPerClick);
void AppendEndOfTrack(SmfTrack& track, std::int64_t tick);

// The largest tempo a file can state: 24 bits of microseconds per quarter note.
inline constexpr std::uint32_t kMaxMicrosPerQuarter = 0xFFFFFF;

// The header chunk: format 1 (simultaneous tracks, the first holds the tempo map), `trackCount`
// tracks, `ticksPerQuarter`.
std::array<std::uint8_t, 14> SmfHeader(int trackCount, int ticksPerQuarter);
// The start of a track chunk of `length` bytes: "MTrk" and the 32-bit length. A track written
// as it is built gets its length at the end, at offset 4 of this.
std::array<std::uint8_t, 8> SmfTrackHeader(std::uint32_t length);

// One change of the tempo map at a file tick: a time signature, a tempo, or both (written in that
// order).
struct SmfMapChange {
    std::int64_t tick = 0;
    bool meter = false;
    int numerator = 0;
    int denominator = 0;
    int clocksPerClick = 0;
    bool tempo = false;
    std::uint32_t microsPerQuarter = 0;
};

// Any thread. The first track of a format-1 file, the one home of its tempo map: the name (none
// when absent; at tick 0), the changes in their order (ticks not decreasing), the end of the track
// at `endTick`.
SmfTrack TempoMapTrack(std::optional<std::string_view> name, std::span<const SmfMapChange> changes,
                       std::int64_t endTick);
// Any thread. Appends the track as a chunk: its header, then its events.
void AppendTrackChunk(std::vector<std::uint8_t>& bytes, const SmfTrack& track);
