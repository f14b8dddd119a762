// The MIDI ports "Sorvanta" and "Sorvanta in" on JACK, both on one client of our own (the JACK
// client library itself), so that closing can wait for the cycle that carried the last messages
// (the releases of a reset before the program ends).
#pragma once

#include <memory>

#include "midi/midi_out.h"
#include "midi/play_along_in.h"
#include "midi/port_options.h"

// Any thread but the tick's: it talks to the server, which may take long to answer (see
// port_opening.h). Null when no JACK server answers; none is started. With `input`, the client
// also has the input port, whose messages go to `input` on a thread of the back end's own
// (`input` must outlive the back end). Every message goes at the frame of its due time within
// the cycle, one latency on (midi/jack_frames.h), which the port publishes to JACK as its
// capture latency; JACK's frame clock goes to `options.jackClock`, its transport to
// `options.transport` (which must outlive the back end, and may be null).
std::unique_ptr<MidiBackend> MakeJackPortBackend(const PlayAlongSink* input = nullptr,
                                                 const PortOptions& options = {});
