// The settings that the live and the offline built-in synthesizer share.
#pragma once

#include <fluidsynth.h>

#include <cstdint>

inline constexpr int kSynthSampleRate = 44100;

// Any thread. New settings for a synthesizer: the output level, the sample rate, the audio
// period and dynamic sample loading. FluidSynth's own log is quieted first. Null on failure.
fluid_settings_t* NewSynthSettings();

// Any thread, one caller at a time. Plays one message of the stream (note-on, velocity 0 as the
// release, program change); anything else is ignored. Does not allocate.
void PlayOnSynth(fluid_synth_t* synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
