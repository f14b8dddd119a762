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
    // MIDI input thread; must not allocate or wait. May be null. `played` is what went out,
    // `struck` the message as it came in (they differ in the note when the keys follow the chord).
    void (*record)(void* context, std::int64_t arrivalNs, const InputMessage& played,
                   const InputMessage& struck) = nullptr;
    void* context = nullptr;
    // The MIDI clock to follow (its real-time bytes go there); null when none is followed.
    ClockIn* clock = nullptr;
    // MIDI input thread; must not allocate or wait. May be null: every key sounds as struck. The
    // note a strike of `key` sounds now.
    int (*soundOf)(void* context, int key) = nullptr;
};

// MIDI input thread. Feeds `size` bytes that arrived at `arrivalNs` (CLOCK_MONOTONIC) through
// `parser`; each whole message plays at once (due at its arrival) and is recorded. The clock's
// real-time bytes go to the followed clock, if there is one. A strike sounds the note `soundOf`
// gives, and the key's release ends that note.
void PlayAlongDeliver(const PlayAlongSink& sink, MidiInParser& parser, const std::uint8_t* bytes,
                      std::size_t size, std::int64_t arrivalNs);
