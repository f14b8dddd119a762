/*
 * Turns events at absolute ticks into the bytes of a MIDI file. The event writers go through
 * AppendDelta, which writes the distance from the track's last tick and moves that tick on, so
 * calls on one track must come in time order. The events gather in an SmfTrack without a chunk
 * header, and AppendTrackChunk adds it once the length is known. A file is SmfHeader, then the
 * tempo map's chunk, then the others; a track needs its AppendEndOfTrack before it is appended.
 */
#include "midi/smf.h"

#include <algorithm>
#include <cstdint>

namespace {

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Delta times and meta lengths are variable-length quantities: seven bits a byte, most
// significant first, the high bit set on every byte but the last.
void AppendVariableLength(std::vector<std::uint8_t>& out, std::uint64_t value) {
    // 64 bits in groups of seven need at most ten bytes.
    std::uint8_t groups[10];
    int n = 0;
    // Runs at least once, so 0 still writes one byte. 200 splits into 0x48 and 1, and goes out as
    // 0x81 0x48.
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value > 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void AppendDelta(SmfTrack& track, std::int64_t tick) {
    // A tick before the last one gets delta 0 and leaves lastTick alone: with lastTick 480, tick
    // 470 is written as 480.
    const std::int64_t delta = tick > track.lastTick ? tick - track.lastTick : 0;
    track.lastTick += delta;
    AppendVariableLength(track.bytes, static_cast<std::uint64_t>(delta));
}

}  // namespace

void AppendMidiEvent(SmfTrack& track, std::int64_t tick, std::uint8_t status, std::uint8_t data1,
                     std::uint8_t data2) {
    AppendDelta(track, tick);
    track.bytes.push_back(status);
    track.bytes.push_back(data1 & 0x7F);
    const std::uint8_t kind = status & 0xF0;
    // Program change and channel pressure carry one data byte; a second would be read as the next
    // delta time.
    if (kind != 0xC0 && kind != 0xD0) track.bytes.push_back(data2 & 0x7F);
}

void AppendMetaEvent(SmfTrack& track, std::int64_t tick, std::uint8_t type,
                     std::span<const std::uint8_t> data) {
    AppendDelta(track, tick);
    track.bytes.push_back(0xFF);
    track.bytes.push_back(type);
    AppendVariableLength(track.bytes, data.size());
    track.bytes.insert(track.bytes.end(), data.begin(), data.end());
}

void AppendTrackName(SmfTrack& track, std::string_view name) {
    AppendMetaEvent(track, 0, 0x03,
                    std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

void AppendTempo(SmfTrack& track, std::int64_t tick, std::uint32_t microsPerQuarter) {
    if (microsPerQuarter < 1) microsPerQuarter = 1;
    // Only three bytes are written, so a larger value would lose its top bits. 500000 is 0x07A120
    // and goes out as 07 A1 20.
    if (microsPerQuarter > kMaxMicrosPerQuarter) microsPerQuarter = kMaxMicrosPerQuarter;
    const std::uint8_t data[3] = {static_cast<std::uint8_t>(microsPerQuarter >> 16),
                                  static_cast<std::uint8_t>(microsPerQuarter >> 8),
                                  static_cast<std::uint8_t>(microsPerQuarter)};
    AppendMetaEvent(track, tick, 0x51, data);
}

void AppendTimeSignature(SmfTrack& track, std::int64_t tick, int numerator, int denominator,
                         int clocksPerClick) {
    // The file holds the denominator as a power of two: 8 is stored as 3, 1 as 0.
    std::uint8_t power = 0;
    while ((1 << power) < denominator) ++power;
    // Eight 32nd notes to the quarter, as every file states it.
    const std::uint8_t data[4] = {static_cast<std::uint8_t>(numerator), power,
                                  static_cast<std::uint8_t>(clocksPerClick), 8};
    AppendMetaEvent(track, tick, 0x58, data);
}

void AppendEndOfTrack(SmfTrack& track, std::int64_t tick) {
    AppendMetaEvent(track, tick, 0x2F, {});
}

std::array<std::uint8_t, 14> SmfHeader(int trackCount, int ticksPerQuarter) {
    // The 6 counts the three two-byte fields that follow; with the 8 bytes before them they fill
    // the array's 14 exactly.
    std::vector<std::uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    AppendBigEndian(bytes, 1, 2);
    AppendBigEndian(bytes, static_cast<std::uint32_t>(trackCount), 2);
    AppendBigEndian(bytes, static_cast<std::uint32_t>(ticksPerQuarter), 2);
    std::array<std::uint8_t, 14> header{};
    std::copy(bytes.begin(), bytes.end(), header.begin());
    return header;
}

std::array<std::uint8_t, 8> SmfTrackHeader(std::uint32_t length) {
    std::vector<std::uint8_t> bytes = {'M', 'T', 'r', 'k'};
    AppendBigEndian(bytes, length, 4);
    std::array<std::uint8_t, 8> header{};
    std::copy(bytes.begin(), bytes.end(), header.begin());
    return header;
}

SmfTrack TempoMapTrack(std::optional<std::string_view> name, std::span<const SmfMapChange> changes,
                       std::int64_t endTick) {
    SmfTrack track;
    if (name) AppendTrackName(track, *name);
    for (const SmfMapChange& change : changes) {
        // When a change has both, the tempo follows the meter with delta 0.
        if (change.meter) {
            AppendTimeSignature(track, change.tick, change.numerator, change.denominator,
                                change.clocksPerClick);
        }
        if (change.tempo) AppendTempo(track, change.tick, change.microsPerQuarter);
    }
    AppendEndOfTrack(track, endTick);
    return track;
}

void AppendTrackChunk(std::vector<std::uint8_t>& bytes, const SmfTrack& track) {
    const auto header = SmfTrackHeader(static_cast<std::uint32_t>(track.bytes.size()));
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), track.bytes.begin(), track.bytes.end());
}
