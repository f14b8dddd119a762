/*
 * Turns the messages of a virtual run into text lines, gathered in one string that is written out
 * whenever it reaches 64 KiB and once more at the end.
 */
#include "export/event_lines.h"

namespace {

// Written out in pieces of about this size, so a long run never holds its whole listing.
constexpr std::size_t kFlushBytes = 1 << 16;

}  // namespace

void AppendEventLines(std::string& text, long long tick, std::span<const StreamMessage> messages) {
    char line[48];
    for (const StreamMessage& m : messages) {
        const int n = std::snprintf(line, sizeof line, "%lld %02X %u %u\n", tick, m.status,
                                    static_cast<unsigned>(m.data1), static_cast<unsigned>(m.data2));
        text.append(line, static_cast<std::size_t>(n));
    }
}

bool WriteEventLines(VirtualPlayback& run, int passes, std::FILE* out) {
    // Without a tick period the count is 0 and TicksToPlay is not asked.
    const long long ticks = TickPeriodMs(run) > 0 ? TicksToPlay(run, passes) : 0;
    std::string text;
    text.reserve(kFlushBytes + 1024);
    const auto flush = [&] {
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        text.clear();
        return written;
    };
    const bool ok =
        PlayTicks(run, ticks, [&](long long tick, std::span<const StreamMessage> messages) {
            AppendEventLines(text, tick, messages);
            // Below 65536 bytes nothing is written and the run goes on; from there on the result
            // of the write is returned.
            return text.size() < kFlushBytes || flush();
        });
    return ok && flush() && std::fflush(out) == 0;
}
