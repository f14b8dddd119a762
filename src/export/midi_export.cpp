#include "export/midi_export.h"

#include <algorithm>

#include "document/theme_document.h"
#include "export/export_output.h"
#include "midi/channels.h"
#include "midi/smf.h"
#include "playback/count_in.h"
#include "playback/drums.h"
#include "playback/grooves.h"
#include "playback/metronome.h"

namespace {

// An upper bound of the bytes one playback tick adds to the file: at most ten messages of the
// parts and four of the clicks (two beats of a block slot and their releases), each a three-byte
// event and a delta of at most three bytes; a drum groove may add a measure's hits and their
// releases.
constexpr std::int64_t kMaxBytesPerTick = (10 + 4) * 6;
constexpr std::int64_t kMaxDrumBytesPerTick = 2 * kMaxGrooveHits * 6;

// The export's one thread. A message of the metronome's (channel 10).
bool IsClick(const StreamMessage& m) {
    return (m.status & 0x0F) == kClickChannel - 1;
}
// The note track is written out whenever this much of it has gathered.
constexpr std::size_t kFlushBytes = 1 << 16;

}  // namespace

bool WriteMidiFile(VirtualPlayback& run, int passes, std::string_view title,
                   const std::string& path, MidiGrid& grid, std::string& error) {
    if (!MidiGridFor(TextToInt(run.engine.doc.meter), run.arpeggio, TickPeriodMs(run), grid)) {
        error = "the theme has no step period";
        return false;
    }
    const long long ticks = TicksToPlay(run, passes);
    const bool drums = DrumsChosen(run.engine) >= 0 || CountInMeasures(run.engine) > 0;
    const std::int64_t bytesPerTick = kMaxBytesPerTick + (drums ? kMaxDrumBytesPerTick : 0);
    if (ticks * bytesPerTick > static_cast<long long>(UINT32_MAX) - 1024) {
        error = "too many passes for a MIDI file";
        return false;
    }

    std::int64_t endNs = 0;
    const std::vector<TempoStretch> stretches = TempoStretches(run, passes, endNs);
    SmfTrack conductor;
    AppendTrackName(conductor, title);
    AppendTimeSignature(conductor, 0, grid.numerator, grid.denominator, grid.clocksPerClick);
    // One tempo, or one at the start of each pass whose tempo the practice ramp raised.
    std::int64_t lastTempoAt = 0;
    for (const TempoStretch& stretch : stretches) {
        MidiGrid at = grid;
        MidiGridFor(TextToInt(run.engine.doc.meter), run.arpeggio, stretch.periodMs, at);
        lastTempoAt = stretch.firstTick * grid.ticksPerStep;
        AppendTempo(conductor, lastTempoAt, at.microsPerQuarter);
        grid.tempoClamped = grid.tempoClamped || at.tempoClamped;
    }
    AppendEndOfTrack(conductor, lastTempoAt);

    AtomicFile file;
    if (!OpenExportOutput(path, file, error)) return false;
    const auto put = [&](std::span<const std::uint8_t> bytes) {
        return WriteAtomicFile(file, bytes.data(), bytes.size(), error);
    };
    const bool clicks = MetronomeOn(run.engine) || drums;
    const auto header = SmfHeader(clicks ? 3 : 2, kTicksPerQuarter);
    const auto conductorHeader = SmfTrackHeader(static_cast<std::uint32_t>(conductor.bytes.size()));
    const auto partsHeader = SmfTrackHeader(0);  // its length is known at the end
    if (!put(header) || !put(conductorHeader) || !put(conductor.bytes) || !put(partsHeader)) {
        return false;
    }
    const off_t partsLengthAt =
        static_cast<off_t>(header.size() + conductorHeader.size() + conductor.bytes.size() + 4);

    // The note track goes out in pieces as it grows, so a long run never holds it whole.
    SmfTrack parts;
    std::uint64_t partsLength = 0;
    const auto flush = [&] {
        partsLength += parts.bytes.size();
        const bool written = put(parts.bytes);
        parts.bytes.clear();
        return written;
    };
    AppendTrackName(parts, "Treble and bass");
    // The clicks are a track of their own, each at its own due time: a beat between two ticks
    // lies between their file ticks. The track is small (a few events a beat) and kept whole.
    SmfTrack clickTrack;
    AppendTrackName(clickTrack, drums ? "Drums" : "Metronome");
    const auto clickAt = [&](const StreamMessage& m) {
        return GridPlace(stretches, m.dueNs, grid.ticksPerStep);
    };
    // `at` is the tick's place; a click of the tick is placed by its own time unless `atEnd`.
    const auto append = [&](std::int64_t at, std::span<const StreamMessage> messages, bool atEnd) {
        for (const StreamMessage& m : messages) {
            if (IsClick(m)) {
                AppendMidiEvent(clickTrack, atEnd ? at : clickAt(m), m.status, m.data1, m.data2);
            } else {
                AppendMidiEvent(parts, at, m.status, m.data1, m.data2);
            }
        }
        return parts.bytes.size() < kFlushBytes || flush();
    };
    const bool played =
        PlayTicks(run, ticks, [&](long long tick, std::span<const StreamMessage> messages) {
            return append(std::max(tick, 0LL) * grid.ticksPerStep, messages, false);
        });
    if (!played) return false;
    // Where the next tick would come, every note still sounding is released.
    const std::int64_t end = ticks * grid.ticksPerStep;
    StopVirtualPlayback(run);
    append(end, run.group, true);
    AppendEndOfTrack(parts, end);
    if (!flush()) return false;
    if (partsLength > UINT32_MAX) {
        error = "too many passes for a MIDI file";
        return false;
    }
    const auto length = SmfTrackHeader(static_cast<std::uint32_t>(partsLength));
    if (!PatchAtomicFile(file, partsLengthAt, length.data() + 4, 4, error)) return false;
    if (clicks) {
        AppendEndOfTrack(clickTrack, end);
        const auto clickHeader =
            SmfTrackHeader(static_cast<std::uint32_t>(clickTrack.bytes.size()));
        if (!put(clickHeader) || !put(clickTrack.bytes)) return false;
    }
    return CommitExportOutput(file, error);
}
