// The MIDI port "Sorvanta" on JACK, on the JACK client library itself, so that closing it can wait
// for the cycle that carried the last messages (the releases of a reset before the program ends).
#pragma once

#include <memory>

#include "midi/midi_out.h"

// Any thread but the tick's: it talks to the server, which may take long to answer (see
// port_opening.h). Null when no JACK server answers; none is started.
std::unique_ptr<MidiBackend> MakeJackPortBackend();
