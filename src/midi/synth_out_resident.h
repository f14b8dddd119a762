// Keeping a program's samples in memory before the audio thread selects it. The synthesizer loads
// an instrument's samples from disk when a channel selects it and frees them when none holds it
// any more (dynamic sample loading keeps memory to the instruments in use); the audio callback
// must do neither. So the sending thread first selects the new program on a spare channel, which
// loads it there, and keeps the old one on a second spare until the next change, so that the
// callback's switch neither loads nor frees. Channel c's spares are 16 + c and 32 + c.
#pragma once

#include <fluidsynth.h>

struct ResidentPrograms {
    int current[16];  // the program on each channel's first spare, or -1
};

// The loader thread, once the synthesizer exists: no program on a spare yet, and the drum
// channel's spares play drum kits as it does.
void InitResidentPrograms(fluid_synth_t* synth, ResidentPrograms& resident);
// The sending thread (under the MIDI service lock). Loads `program` for `channel` (0-15) now, so
// that its program change costs the audio thread nothing.
void MakeProgramResident(fluid_synth_t* synth, ResidentPrograms& resident, int channel,
                         int program);
