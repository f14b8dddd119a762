// The plug-in's one MIDI back end: every message goes into the host's output sequence, at the
// frame of the block the plug-in is playing at that moment.
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>

#include "midi/midi_out.h"

// Audio thread only: run() points it at the output of each block and takes it away after.
struct AtomMidiSink {
    LV2_Atom_Forge* forge = nullptr;  // null outside run(): what is sent then goes nowhere
    LV2_URID midiEvent = 0;
    std::int64_t frame = 0;  // in the block; never goes back within one block
    bool muted = false;      // while the engine is wound forward to a new position, silently
    std::uint32_t dropped = 0;  // messages that found no room in the host's buffer
};

// The sink must outlive the back end.
std::unique_ptr<MidiBackend> MakeAtomMidiBackend(AtomMidiSink& sink);
