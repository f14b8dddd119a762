// FluidSynth's entry points, taken from the library when the first synthesizer is made (dlopen),
// not linked: the library and the forty others it pulls in would otherwise load at the program's
// start, before the window's first frame, for a synthesizer that starts only after it.
#pragma once

#include <fluidsynth.h>

#define SORVANTA_FLUID_FUNCTIONS(X) \
    X(fluid_set_log_function)       \
    X(new_fluid_settings)           \
    X(delete_fluid_settings)        \
    X(fluid_settings_setint)        \
    X(fluid_settings_setnum)        \
    X(fluid_settings_setstr)        \
    X(new_fluid_synth)              \
    X(delete_fluid_synth)           \
    X(fluid_synth_sfload)           \
    X(fluid_synth_set_channel_type) \
    X(fluid_synth_program_change)   \
    X(fluid_synth_noteon)           \
    X(fluid_synth_noteoff)          \
    X(fluid_synth_cc)               \
    X(fluid_synth_channel_pressure) \
    X(fluid_synth_pitch_bend)       \
    X(fluid_synth_all_sounds_off)   \
    X(fluid_synth_process)          \
    X(fluid_synth_write_s16)        \
    X(new_fluid_audio_driver2)      \
    X(delete_fluid_audio_driver)

// Each member has the name and type of the library's function.
struct FluidLibrary {
#define SORVANTA_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
    SORVANTA_FLUID_FUNCTIONS(SORVANTA_FLUID_MEMBER)
#undef SORVANTA_FLUID_MEMBER
};

// Any thread but the tick's and the audio thread: the first call loads the library (once, safe
// from several threads). Null when the library or one of its functions is missing.
const FluidLibrary* LoadFluidLibrary();
// Any thread, once LoadFluidLibrary has given the library (every synthesizer was made after it).
const FluidLibrary& Fluid();
