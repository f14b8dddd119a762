// The MIDI port "Sorvanta" for external synthesizers and DAWs: a virtual output port on the ALSA
// sequencer where the kernel offers it, otherwise on JACK when a JACK server runs.
#pragma once

#include <memory>

#include "midi/midi_out.h"

// Any thread but the tick's (see port_opening.h). Null (and no error) when neither the ALSA
// sequencer nor a JACK server is there.
std::unique_ptr<MidiBackend> MakePortBackend();
