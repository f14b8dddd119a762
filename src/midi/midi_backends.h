// The MIDI back ends of the window program.
#pragma once

#include <cstdint>

#include "midi/port_options.h"

struct MidiOut;
struct PlayAlongSink;
struct SampleClock;

// Window thread. Opens the program's MIDI output over the back ends this machine offers: the
// built-in synthesizer (its SoundFont loads in the background, so this returns at once) and the
// MIDI port (opened by a thread of its own, also returning at once). Either may be missing;
// with neither the output is open and silent. With `input` the port has its input port too. The
// synthesizer publishes its sample clock in `clock` (see MakeSynthBackend) for the playback timer
// to follow; the port on JACK publishes JACK's in `port.jackClock` (see PortOptions).
void OpenProgramMidiOutput(MidiOut& out, const PlayAlongSink* input = nullptr,
                           SampleClock* clock = nullptr, const PortOptions& port = {});
// Any thread. From a message's due time to its first sound on the built-in synthesizer, as far
// as the program knows it: the scheduling latency and the limiter's look-ahead (the sound
// server's own buffer comes on top).
std::int64_t ProgramOutputLatencyNs();
