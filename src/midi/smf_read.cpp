/*
 * Parses a MIDI file held in memory: ReadSmf checks the header, then walks the chunks and hands
 * each track's bytes to ReadTrack, which adds its messages to one list that is sorted by tick at
 * the end. Reads go through Cursor, which past the end of its bytes yields zeros and sets a flag
 * that the callers check later. After a failure, `contents` may hold part of the file.
 */
#include "midi/smf_read.h"

#include <algorithm>

namespace {

struct Cursor {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool failed = false;

    bool More() const { return at < bytes.size(); }
    std::uint8_t Byte() {
        if (at >= bytes.size()) {
            failed = true;
            return 0;
        }
        return bytes[at++];
    }
    std::uint32_t Fixed(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | Byte();
        return value;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    std::uint32_t Variable() {
        std::uint32_t value = 0;
        // 0x81 0x48 gives 1 << 7 | 0x48 = 200. A fourth byte with its high bit still set is a
        // failure.
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = Byte();
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return value;
        }
        failed = true;
        return value;
    }
    void Skip(std::uint32_t count) {
        // `at` never passes the end, so this subtraction cannot wrap.
        if (bytes.size() - at < count) {
            failed = true;
            at = bytes.size();
        } else {
            at += count;
        }
    }
    // Reads the four bytes of a chunk's tag, whatever they are; whether they were `tag`.
    bool Tag(const char (&tag)[5]) {
        bool same = true;
        // Byte() stands left of && so that all four bytes are consumed after a mismatch too.
        for (int i = 0; i < 4; ++i) same = Byte() == static_cast<std::uint8_t>(tag[i]) && same;
        return same;
    }
};

// Reads one track's events into `contents`; false when it ends inside an event.
bool ReadTrack(std::span<const std::uint8_t> track, SmfContents& contents) {
    Cursor c{track};
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    while (c.More() && !c.failed) {
        tick += c.Variable();
        std::uint8_t status = c.Byte();
        if (status == 0xFF) {
            c.Byte();  // the meta event's type
            c.Skip(c.Variable());
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            c.Skip(c.Variable());
            running = 0;
        } else {
            std::uint8_t data1;
            // Running status: a byte below 0x80 is already the first data byte, under the last
            // status. After 90 3C 40, a delta and 3E 40 strike 0x3E on the same channel.
            if (status < 0x80) {
                if (running == 0) return false;  // data without a status
                data1 = status;
                status = running;
            } else {
                data1 = c.Byte();
            }
            running = status;
            const bool oneByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
            const std::uint8_t data2 = oneByte ? 0 : c.Byte();
            contents.messages.push_back({tick, status, data1, data2});
        }
        contents.lastTick = std::max(contents.lastTick, tick);
    }
    return !c.failed;
}

}  // namespace

bool ReadSmf(std::span<const std::uint8_t> bytes, SmfContents& contents, std::string& error) {
    contents = SmfContents{};
    Cursor c{bytes};
    if (!c.Tag("MThd") || c.Fixed(4) != 6) {
        error = "not a MIDI file";
        return false;
    }
    c.Fixed(2);  // the format: every track is read onto one time line alike
    const std::uint32_t trackCount = c.Fixed(2);
    const std::uint32_t division = c.Fixed(2);
    if (c.failed) {
        error = "not a MIDI file";
        return false;
    }
    // Bit 15 marks SMPTE timing; 480 is 0x01E0 and passes.
    if ((division & 0x8000) != 0 || division == 0) {
        error = "a MIDI file timed in SMPTE frames, not in beats";
        return false;
    }
    contents.ticksPerQuarter = static_cast<int>(division);
    for (std::uint32_t t = 0; t < trackCount && c.More(); ++t) {
        const bool isTrack = c.Tag("MTrk");
        const std::uint32_t length = c.Fixed(4);
        if (c.failed || bytes.size() - c.at < length) {
            error = "the MIDI file ends inside a chunk";
            return false;
        }
        if (!isTrack) {
            c.Skip(length);
            // At t = 0 this wraps, and the loop's ++t brings it back to 0, as unsigned arithmetic
            // defines.
            --t;  // a chunk of another kind is no track
            continue;
        }
        // ReadTrack has its own cursor, so `c` stays at the track's first byte until the Skip
        // below.
        if (!ReadTrack(bytes.subspan(c.at, length), contents)) {
            error = "a track of the MIDI file ends inside an event";
            return false;
        }
        c.Skip(length);
    }
    // Stable, so a release and a new strike of one key at the same tick keep their order.
    std::stable_sort(contents.messages.begin(), contents.messages.end(),
                     [](const SmfMessage& a, const SmfMessage& b) { return a.tick < b.tick; });
    return true;
}
