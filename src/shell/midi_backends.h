// The MIDI back ends of the window program.
#pragma once

struct Engine;

// Window thread. Opens the engine's MIDI output over the back ends this machine offers: the
// built-in synthesizer (its SoundFont loads in the background, so this returns at once) and the
// MIDI port (opened by a thread of its own, also returning at once). Either may be missing; with
// neither the output is open and silent.
void OpenProgramMidiOutput(Engine& engine);
