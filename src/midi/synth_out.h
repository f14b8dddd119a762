// The built-in synthesizer (FluidSynth with a General MIDI SoundFont).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/sample_clock.h"
#include "audio/timed_message.h"
#include "midi/midi_out.h"

// The first General MIDI SoundFont found in the usual Debian places, or an empty text.
std::string FindGeneralMidiSoundFont();

// Window thread. The live synthesizer back end: the SoundFont loads on a thread of its own, so
// this returns at once; program changes sent before it is ready take effect when it is. With no
// audio device or no SoundFont it stays silent and says which on one stderr line.
// Messages play on the sample clock: each at the 64-frame block of its due time plus a fixed
// latency, through the master limiter. A sound server that has not answered within 2 s counts
// as absent (one stderr line); closing waits at most a second for a loader stuck in one.
// Null when it cannot even start (no SoundFont, no thread), with `problem` set to why.
// `clock`, when given, gets the sample clock's mapping to CLOCK_MONOTONIC while the audio runs
// (none again once it is closed); it must outlive the process's audio, so give it static
// storage.
std::unique_ptr<MidiBackend> MakeSynthBackend(SoundProblem* problem = nullptr,
                                              SampleClock* clock = nullptr);
// Any thread. True once a closed synthesizer left its loader thread behind, stuck in a sound
// server: the process should then end with _exit, since static destructors may wait on it.
bool SynthLoaderStuck();

// Offline rendering for the export tool: the same synthesizer and settings, no audio driver.
class OfflineSynth {
  public:
    virtual ~OfflineSynth() = default;
    virtual void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
    // Renders `frames` frames of interleaved stereo 16-bit samples at the synthesizer's rate.
    virtual void Render(int frames, std::int16_t* interleaved) = 0;
    // The same path as the live synthesizer's audio thread: applies one queued message, and
    // adds `frames` frames of float stereo to the two buffers.
    virtual void Apply(const TimedMessage& message) = 0;
    virtual void RenderFloat(int frames, float* left, float* right) = 0;
};
// Null with `error` set when no SoundFont is found or the synthesizer cannot be made. It renders
// at `sampleRate`.
std::unique_ptr<OfflineSynth> MakeOfflineSynth(std::string* error, int sampleRate = 44100);
