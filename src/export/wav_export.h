// The exported stream rendered offline by the built-in synthesizer into a WAV file (44.1 kHz,
// stereo, 16-bit PCM). Every message sounds at its time on the .mid's grid: the start's program
// changes and tick 0 at 0, tick k at k x period (live, the timer fires tick k one period later,
// at (k + 1) x period after Play; the file starts where the first chord does, as the .mid
// does); one period after the last tick every sounding note is released, and a tail lets them
// die away. The rendering goes through
// the live synthesizer's audio path (the 64-frame block of each message, the limiter), so the
// file and the live sound hold the same notes on the same frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "export/virtual_playback.h"
#include "midi/synth_out.h"

inline constexpr int kWavSampleRate = 44100;
inline constexpr int kWavChannels = 2;
inline constexpr int kReleaseTailMs = 2000;

// The frame at which a time in milliseconds falls.
inline std::int64_t FrameAtMs(std::int64_t ms) {
    return ms * kWavSampleRate / 1000;
}
// Frames of a rendering of `ticks` ticks: up to the release one period after the
// last tick, then the tail.
inline std::int64_t WavFrameCount(long long ticks, int periodMs) {
    return FrameAtMs(ticks * periodMs) + FrameAtMs(kReleaseTailMs);
}

// The 44-byte header of a PCM file of `frames` frames.
std::array<std::uint8_t, 44> WavHeader(std::uint32_t frames);

// Plays `passes` passes of a started playback (which must have a step period)
// through `synth` into the file at `path`, which appears only when it was written whole. False
// with `error` set when the rendering would be too long for a WAV file or the file cannot be
// written.
bool WriteWavFile(VirtualPlayback& run, int passes, OfflineSynth& synth, const std::string& path,
                  std::string& error);
