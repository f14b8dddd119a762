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

namespace {

// The export's one thread. The tempo map: the title, the time signature, and one tempo, or one at
// the start of each pass whose tempo the practice ramp raised.
SmfTrack ExportTempoMap(const VirtualPlayback& run, std::span<const TempoStretch> stretches,
                        std::string_view title, MidiGrid& grid) {
    std::vector<SmfMapChange> changes = {GridMapChange(grid, 0, true, false)};
    std::int64_t lastTempoAt = 0;
    for (const TempoStretch& stretch : stretches) {
        MidiGrid at = grid;
        MidiGridFor(TextToInt(run.engine.doc.meter), run.arpeggio, stretch.periodMs, at);
        lastTempoAt = stretch.firstTick * grid.ticksPerStep;
        changes.push_back(GridMapChange(at, lastTempoAt, false, true));
        grid.tempoClamped = grid.tempoClamped || at.tempoClamped;
    }
    return TempoMapTrack(title, changes, lastTempoAt);
}

// The export's one thread. The file's tracks as they are written: the parts' track in pieces as
// it grows, so a long run never holds it whole; the clicks' track (small: a few events a beat)
// kept whole for the end.
struct ExportTracks {
    AtomicFile file;
    SmfTrack parts;
    std::uint64_t partsLength = 0;
    off_t partsLengthAt = 0;  // where the parts' chunk states its length
    SmfTrack clicks;
};

// The export's one thread. Writes the header, the tempo map and the start of the parts' chunk.
bool StartTracks(ExportTracks& tracks, const SmfTrack& tempoMap, bool clicks, bool drums,
                 std::string& error) {
    const auto header = SmfHeader(clicks ? 3 : 2, kTicksPerQuarter);
    std::vector<std::uint8_t> start(header.begin(), header.end());
    AppendTrackChunk(start, tempoMap);
    const auto partsHeader = SmfTrackHeader(0);  // its length is known at the end
    start.insert(start.end(), partsHeader.begin(), partsHeader.end());
    tracks.partsLengthAt = static_cast<off_t>(start.size() - 4);
    AppendTrackName(tracks.parts, "Treble and bass");
    AppendTrackName(tracks.clicks, drums ? "Drums" : "Metronome");
    return WriteAtomicFile(tracks.file, start.data(), start.size(), error);
}

// The export's one thread. Writes what the parts' track has gathered.
bool FlushParts(ExportTracks& tracks, std::string& error) {
    tracks.partsLength += tracks.parts.bytes.size();
    const bool written =
        WriteAtomicFile(tracks.file, tracks.parts.bytes.data(), tracks.parts.bytes.size(), error);
    tracks.parts.bytes.clear();
    return written;
}

// The export's one thread. Ends the parts' track at `end` and states its length, then appends the
// clicks' track when there is one.
bool EndTracks(ExportTracks& tracks, std::int64_t end, bool clicks, std::string& error) {
    AppendEndOfTrack(tracks.parts, end);
    if (!FlushParts(tracks, error)) return false;
    if (tracks.partsLength > UINT32_MAX) {
        error = "too many passes for a MIDI file";
        return false;
    }
    const auto length = SmfTrackHeader(static_cast<std::uint32_t>(tracks.partsLength));
    if (!PatchAtomicFile(tracks.file, tracks.partsLengthAt, length.data() + 4, 4, error))
        return false;
    if (!clicks) return true;
    AppendEndOfTrack(tracks.clicks, end);
    std::vector<std::uint8_t> chunk;
    AppendTrackChunk(chunk, tracks.clicks);
    return WriteAtomicFile(tracks.file, chunk.data(), chunk.size(), error);
}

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
    const SmfTrack tempoMap = ExportTempoMap(run, stretches, title, grid);

    ExportTracks tracks;
    if (!OpenExportOutput(path, tracks.file, error)) return false;
    const bool clicks = MetronomeOn(run.engine) || drums;
    if (!StartTracks(tracks, tempoMap, clicks, drums, error)) return false;
    // `at` is the tick's place; a click, each at its own due time, lies between the file ticks of
    // its playback ticks, unless `atEnd`.
    const auto append = [&](std::int64_t at, std::span<const StreamMessage> messages, bool atEnd) {
        for (const StreamMessage& m : messages) {
            if (IsClick(m)) {
                const std::int64_t clickAt =
                    atEnd ? at : GridPlace(stretches, m.dueNs, grid.ticksPerStep);
                AppendMidiEvent(tracks.clicks, clickAt, m.status, m.data1, m.data2);
            } else {
                AppendMidiEvent(tracks.parts, at, m.status, m.data1, m.data2);
            }
        }
        return tracks.parts.bytes.size() < kFlushBytes || FlushParts(tracks, error);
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
    return EndTracks(tracks, end, clicks, error) && CommitExportOutput(tracks.file, error);
}
