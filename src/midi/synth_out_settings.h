// The settings that the live and the offline built-in synthesizer share.
#pragma once

#include <fluidsynth.h>

#include <cstdint>
#include <string>

#include "audio/timed_message.h"

// The rate the synthesizer renders at where its output does not name one (ALSA, or no server
// yet); on a sound server it renders at the rate of the server's default sink.
inline constexpr int kSynthSampleRate = 44100;
inline constexpr int kSynthPeriodFrames = 448;  // seven of the synthesizer's 64-frame blocks
// The stream's 16 channels, then two spare sets (see synth_out_resident.h).
inline constexpr int kSynthChannels = 48;
// From a message's due time to the block it is applied at: one period (a message may arrive
// just after a callback took the queue) and 3 ms for a late tick and an early callback.
inline constexpr std::int64_t kSynthLatencyNs =
    static_cast<std::int64_t>(kSynthPeriodFrames) * 1'000'000'000 / kSynthSampleRate + 3'000'000;

// Any thread. New settings for a synthesizer: the output level, the sample rate, the audio
// period and dynamic sample loading. FluidSynth's own log is quieted first. Null on failure.
fluid_settings_t* NewSynthSettings(int sampleRate = kSynthSampleRate);
// Any thread but the tick's and the audio thread. FluidSynth's SoundFont reader does not survive
// an allocation that fails (it writes through the null pointer of a list node it could not get),
// so the room its tables take is made sure of before it reads `font`: false where the address
// space (ulimit -v) has not that much left. The tables of the GM SoundFont (148 MB) take 11 MB.
bool RoomToReadSoundFont(const std::string& font);
// The program's main thread, before any other thread starts (the environment is not safe to
// write while threads read it). Tells the desktop's sound service that the synthesizer plays
// music, unless the user's environment already names a role.
void NameSoundServerRole();

// Any thread, one caller at a time. Plays one message of the stream (note-on, velocity 0 as the
// release, program change); anything else is ignored. Does not allocate.
void PlayOnSynth(fluid_synth_t* synth, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
// The audio thread (or the export's rendering thread). Applies one queued message; a reset
// silences every voice, keeping the programs.
void ApplyOnSynth(fluid_synth_t* synth, const TimedMessage& message);
// The audio thread (or the export's). Adds `frames` frames with reverb and chorus mixed in.
void RenderSynth(fluid_synth_t* synth, int frames, float* left, float* right);
