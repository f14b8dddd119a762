// The MIDI back ends of the window program.
#pragma once

struct MidiOut;

// Window thread. Opens the program's MIDI output over the back ends this machine offers: the
// built-in synthesizer (its SoundFont loads in the background, so this returns at once) and the
// MIDI port. Either may be missing; with neither the output is open and silent.
void OpenProgramMidiOutput(MidiOut& out);
