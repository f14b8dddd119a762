// The MIDI port on one chosen API, so that each can be opened on its own (the tests of the JACK
// path run where the ALSA sequencer may also be present).
#pragma once

#include <memory>

#include "midi/midi_out.h"
#include "midi/port_options.h"
#include "midi/play_along_in.h"

enum class PortApi { kAlsaSequencer, kJack };

// Any thread but the tick's. The virtual output port "Sorvanta" on `api` only; null (and no
// error) when that API offers no port here: no /dev/snd/seq, or no JACK server answering (none is
// started). With `input`, the input port too (see MakePortBackend).
// On JACK, `options` names where the port publishes JACK's frame clock and transport.
std::unique_ptr<MidiBackend> MakePortBackendOn(PortApi api, const PlayAlongSink* input = nullptr,
                                               const PortOptions& options = {});
