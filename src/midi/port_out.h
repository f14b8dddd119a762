// The MIDI port "Sorvanta" for external synthesizers and DAWs: a virtual output port on the ALSA
// sequencer where the kernel offers it, otherwise on JACK when a JACK server runs.
#pragma once

#include <memory>

#include "midi/midi_out.h"
#include "midi/play_along_in.h"
#include "midi/port_options.h"

// Any thread but the tick's (see port_opening.h). Null (and no error) when neither the ALSA
// sequencer nor a JACK server is there. With `input`, the input port "Sorvanta in" comes beside it
// and plays into `input` (which must outlive the back end). With `options.jackOnly`, on JACK
// alone.
std::unique_ptr<MidiBackend> MakePortBackend(const PlayAlongSink* input = nullptr,
                                             const PortOptions& options = {});
