/*
 * Loads a program's samples on spare channels ahead of its use, with `current` recording what each
 * first spare holds; InitResidentPrograms must fill it before the first MakeProgramResident.
 */
#include "midi/synth_out_resident.h"

#include "midi/fluid_library.h"

namespace {

constexpr int kDrumChannel = 9;
constexpr int kNoProgram = -1;

}  // namespace

void InitResidentPrograms(fluid_synth_t* synth, ResidentPrograms& resident) {
    for (int& program : resident.current) program = kNoProgram;
    // Channel 9's spares are 25 and 41.
    Fluid().fluid_synth_set_channel_type(synth, 16 + kDrumChannel, CHANNEL_TYPE_DRUM);
    Fluid().fluid_synth_set_channel_type(synth, 32 + kDrumChannel, CHANNEL_TYPE_DRUM);
}

void MakeProgramResident(fluid_synth_t* synth, ResidentPrograms& resident, int channel,
                         int program) {
    int& current = resident.current[channel & 0x0F];
    if (current == program) return;
    // The old program moves before the first spare drops it, so its samples keep a holder: channel
    // 2 going from 5 to 7 puts 5 on 34, then 7 on 18.
    if (current != kNoProgram) Fluid().fluid_synth_program_change(synth, 32 + channel, current);
    Fluid().fluid_synth_program_change(synth, 16 + channel, program);
    current = program;
}
