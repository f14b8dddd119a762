// Playback of one theme in virtual time: the engine's own StartPlayback and ticks, driven by a
// ManualTimer, with every message caught by the recording back end and handed on in groups, one
// group per tick that sent it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "midi/recording_out.h"
#include "playback/engine.h"
#include "playback/manual_timer.h"

// One MIDI message of the exported stream.
struct StreamMessage {
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    // The virtual time it was due, ns from Play (tick k is due k + 1 periods after it); the
    // messages Play and Stop send are due when sent, which is no virtual time.
    std::int64_t dueNs = 0;
};

// The tick number of the messages StartPlayback sends (the program changes).
inline constexpr long long kStartTick = -1;

struct VirtualPlayback {
    VirtualPlayback() : engine(timer) {}
    VirtualPlayback(const VirtualPlayback&) = delete;
    VirtualPlayback& operator=(const VirtualPlayback&) = delete;

    ManualTimer timer;
    Recording recording;  // declared before the engine: the back end in engine.midi points here
    Engine engine;
    bool arpeggio = false;
    std::vector<StreamMessage> group;  // the messages of the tick just run
    std::int64_t tickDueNs = 0;        // the virtual time the tick just run was due
};

// Reads the theme into the engine's document; false
// when the file cannot be opened.
bool LoadTheme(VirtualPlayback& run, const std::string& path);
// Opens the output over the recording back end and runs StartPlayback in the chosen mode; the
// program changes it sent are then in `group` (tick -1).
void StartVirtualPlayback(VirtualPlayback& run, bool arpeggio);
// The armed timer's period in ms (the arpeggio step period in arpeggio mode); 0 when the theme
// has no step period and no timer was armed.
int TickPeriodMs(const VirtualPlayback& run);
// Ticks in one pass over the sixteen slots (or the loop range's): 16 in block mode, 16 x pattern
// steps in arpeggio mode.
long long TicksPerPass(const VirtualPlayback& run);
// Ticks of a started playback over `passes` passes, its count-in first.
long long TicksToPlay(const VirtualPlayback& run, int passes);
// One stretch of a playback at one tick period, from tick `firstTick` (due at `startNs`) on: one
// for the whole playback unless the practice ramp raises the tempo.
struct TempoStretch {
    long long firstTick = 0;
    std::int64_t startNs = 0;
    int periodMs = 0;
};
// The export's one thread. The stretches of `passes` passes of a started playback, its count-in
// first, and in `endNs` the due time of the tick that would follow the last.
std::vector<TempoStretch> TempoStretches(const VirtualPlayback& run, int passes,
                                         std::int64_t& endNs);
// The place of the virtual time `dueNs` on the grid of `stretches`, in units of 1 / `perTick` of
// a tick (a time before the first tick is its place), rounded to the nearest.
std::int64_t GridPlace(const std::vector<TempoStretch>& stretches, std::int64_t dueNs,
                       std::int64_t perTick);
// Runs the armed tick once; its messages, then those due before the next tick (the metronome's
// clicks between ticks and their releases), are then in `group`.
void FireVirtualTick(VirtualPlayback& run);
// Stops playback as the Stop button does; the releases of every note still sounding are then in
// `group`.
void StopVirtualPlayback(VirtualPlayback& run);

// Hands on StartPlayback's group, then runs `tickCount` ticks, calling visit(tick,
// messages) for each group (also for empty ones), tick -1 first. A visit that returns false ends
// the run early; the result says whether every visit went on.
template <class Visit>
bool PlayTicks(VirtualPlayback& run, long long tickCount, Visit&& visit) {
    if (!visit(kStartTick, std::span<const StreamMessage>(run.group))) return false;
    for (long long tick = 0; tick < tickCount; ++tick) {
        FireVirtualTick(run);
        if (!visit(tick, std::span<const StreamMessage>(run.group))) return false;
    }
    return true;
}
