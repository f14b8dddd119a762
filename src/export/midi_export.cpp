#include "export/midi_export.h"

#include <algorithm>
#include <cmath>

#include "document/theme_document.h"
#include "export/midi_file.h"

namespace {

struct MeterSignature {
    int numerator;
    int denominator;
    int eighthsPerBeat;  // the beat that the BPM counts: a dotted quarter in 6/8 is three eighths
};

// By meter index. A measure holds numerator x 8 / denominator eighth notes, the arpeggio's steps.
constexpr MeterSignature kMeterSignatures[10] = {
    {2, 2, 4}, {2, 4, 2}, {6, 4, 6}, {6, 8, 3}, {3, 2, 4},
    {3, 4, 2}, {3, 8, 1}, {9, 8, 3}, {4, 4, 2}, {12, 8, 3},
};

constexpr int kTicksPerEighth = kTicksPerQuarter / 2;
// An upper bound of the bytes one playback tick adds to the note track: at most ten messages of
// a three-byte event and a delta of at most three bytes.
constexpr std::int64_t kMaxBytesPerTick = 10 * 6;

}  // namespace

// Any thread.
bool MidiGridFor(int meter, bool arpeggio, int periodMs, MidiGrid& grid) {
    if (meter < 0 || meter > 9 || periodMs < 1) return false;
    const MeterSignature& signature = kMeterSignatures[meter];
    const int eighthsPerMeasure = signature.numerator * 8 / signature.denominator;
    grid.numerator = signature.numerator;
    grid.denominator = signature.denominator;
    grid.clocksPerClick = 12 * signature.eighthsPerBeat;
    // Block mode: a tick is half a measure. Arpeggio mode: a tick is one eighth note.
    const double eighthsPerStep = arpeggio ? 1.0 : eighthsPerMeasure / 2.0;
    grid.ticksPerStep = static_cast<int>(eighthsPerStep * kTicksPerEighth);
    const double micros = std::round(periodMs * 1000.0 * 2.0 / eighthsPerStep);
    grid.tempoClamped = micros > kMaxMicrosPerQuarter;
    grid.microsPerQuarter =
        static_cast<std::uint32_t>(std::clamp(micros, 1.0, double{kMaxMicrosPerQuarter}));
    return true;
}

// Window thread.
bool BuildMidiFile(VirtualPlayback& run, int passes, std::string_view title, MidiGrid& grid,
                   std::vector<std::uint8_t>& bytes, std::string& error) {
    if (!MidiGridFor(TextToInt(run.engine.doc.meter), run.arpeggio, TickPeriodMs(run), grid)) {
        error = "the theme has no step period";
        return false;
    }
    const long long ticks = TicksPerPass(run) * passes;
    if (ticks * kMaxBytesPerTick > static_cast<long long>(UINT32_MAX) - 1024) {
        error = "too many passes for a MIDI file";
        return false;
    }

    SmfTrack conductor;
    AppendTrackName(conductor, title);
    AppendTimeSignature(conductor, 0, grid.numerator, grid.denominator, grid.clocksPerClick);
    AppendTempo(conductor, 0, grid.microsPerQuarter);
    AppendEndOfTrack(conductor, 0);

    SmfTrack parts;
    AppendTrackName(parts, "Treble and bass");
    const auto append = [&](std::int64_t at, std::span<const StreamMessage> messages) {
        for (const StreamMessage& m : messages)
            AppendMidiEvent(parts, at, m.status, m.data1, m.data2);
    };
    PlayTicks(run, ticks, [&](long long tick, std::span<const StreamMessage> messages) {
        append(std::max(tick, 0LL) * grid.ticksPerStep, messages);
        return true;
    });
    // Where the next tick would come, every note still sounding is released.
    const std::int64_t end = ticks * grid.ticksPerStep;
    StopVirtualPlayback(run);
    append(end, run.group);
    AppendEndOfTrack(parts, end);

    const SmfTrack tracks[] = {std::move(conductor), std::move(parts)};
    if (!SmfBytes(kTicksPerQuarter, tracks, bytes)) {
        error = "too many passes for a MIDI file";
        return false;
    }
    return true;
}
