/*
 * Gathers whichever back ends could be made, the synthesizer before the port, and moves their
 * ownership into the MIDI output; a null result is left out of the list.
 */
#include "shell/midi_backends.h"

#include <memory>
#include <utility>
#include <vector>

#include "playback/midi_out.h"
#include "playback/port_opening.h"
#include "playback/synth_out.h"
#include "shell/engine.h"

// Window thread.
void OpenProgramMidiOutput(Engine& engine) {
    std::vector<std::unique_ptr<MidiBackend>> backends;
    if (auto synth = MakeSynthBackend()) backends.push_back(std::move(synth));
    if (auto port = OpenPortInBackground()) backends.push_back(std::move(port));
    MidiOutOpen(engine.midi, std::move(backends));
}
