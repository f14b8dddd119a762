// The host's transport as the plug-in follows it, and where its bars put the loop: the loop's
// measure is the host's bar modulo the loop's length (8 measures of two block-chord slots, or
// 16 measures of one arpeggio slot), each measure divided into the mode's ticks. Hosts send a
// position only on start, stop, relocation and a tempo change; in between the plug-in counts
// its own frames from the last one. Plain arithmetic: any thread.
#pragma once

#include <cstdint>
#include <optional>

// What one time:Position said; a field it left out stays empty.
struct HostPosition {
    std::optional<double> speed;
    std::optional<double> beatsPerMinute;
    std::optional<double> beatsPerBar;
    std::optional<std::int64_t> bar;  // counts from 0
    std::optional<double> barBeat;
    std::optional<double> beat;  // beats since the start, for a host that sends no bar
};

struct HostTransport {
    double sampleRate = 48000;
    double speed = 0;  // rolling when above 0
    double beatsPerMinute = 120;
    double beatsPerBar = 4;
    // Where the host was at the plug-in's frame `anchorFrame`: the bar and the beats into it.
    std::int64_t anchorFrame = 0;
    std::int64_t anchorBar = 0;
    double anchorBarBeat = 0;
};

// A tick on the host's bars: the bar and which of the bar's ticks.
struct BarTick {
    std::int64_t bar = 0;
    int index = 0;
};

// Where a tick falls in the loop: the slot and step the engine plays there, and the number of
// the tick in a pass over the loop (the export's tick number on its first pass).
struct LoopPlace {
    int slot = 0;
    int step = 0;
    int tickInPass = 0;
};

bool Rolling(const HostTransport& transport);
// Frames per beat at the host's tempo and speed; 0 when stopped.
double FramesPerBeat(const HostTransport& transport);
// The bar and the beats into it at `frame`, counted on from the anchor.
void PositionAt(const HostTransport& transport, std::int64_t frame, std::int64_t& bar,
                double& barBeat);
// Takes in a position the host sent at `frame`: the tempo, meter and speed it names, and the
// anchor at its bar and beat (or the counted position, when it names neither). True when it is
// a jump: the meter changed, or the place lies more than two frames from where counting had
// got to (a host rounds its positions to frames).
bool TakePosition(HostTransport& transport, std::int64_t frame, const HostPosition& position);
// The frame of `tick`, to the nearest frame.
std::int64_t TickFrame(const HostTransport& transport, BarTick tick, int ticksPerBar);
// The tick whose step holds the anchor, and whether the anchor lies inside it (more than half
// a frame after its start) rather than on it.
BarTick TickAtAnchor(const HostTransport& transport, int ticksPerBar, bool& inside);
// The tick after `tick`.
BarTick NextTick(BarTick tick, int ticksPerBar);
// Block chords: two ticks a measure over 8 measures; arpeggios: `steps` ticks a measure over
// 16 measures.
LoopPlace PlaceInLoop(BarTick tick, bool arpeggio, int steps);
