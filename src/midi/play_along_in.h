// Where the keyboard's input goes: through the parser to the output service on channel 3 (the
// built-in synthesizer and the MIDI port), and to whoever records what was played.
#pragma once

#include <cstddef>
#include <cstdint>

#include "midi/midi_in_parse.h"

struct ClockIn;
struct MidiOut;

// Set up by the program before the port opens and kept until the output has closed.
struct PlayAlongSink {
    MidiOut* out = nullptr;
    // MIDI input thread; must not allocate or wait. May be null.
    void (*record)(void* context, std::int64_t arrivalNs, const InputMessage& message) = nullptr;
    void* context = nullptr;
    // The MIDI clock to follow (its real-time bytes go there); null when none is followed.
    ClockIn* clock = nullptr;
};

// MIDI input thread. Feeds `size` bytes that arrived at `arrivalNs` (CLOCK_MONOTONIC) through
// `parser`; each whole message plays at once (due at its arrival) and is recorded. The clock's
// real-time bytes go to the followed clock, if there is one.
void PlayAlongDeliver(const PlayAlongSink& sink, MidiInParser& parser, const std::uint8_t* bytes,
                      std::size_t size, std::int64_t arrivalNs);
