// The exported stream rendered offline by the built-in synthesizer into an audio file (stereo,
// 16-bit, 44.1 kHz or Opus's 48 kHz; audio_file.h encodes it). Every message sounds at its time on the .mid's grid: the start's program
// changes and tick 0 at 0, tick k at k x period (live, the timer fires tick k one period later,
// at (k + 1) x period after Play; the file starts where the first chord does, as the .mid
// does); one period after the last tick every sounding note is released, and a tail lets them
// die away. The rendering goes through
// the live synthesizer's audio path (the 64-frame block of each message, the limiter), so the
// file and the live sound hold the same notes on the same frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "export/audio_file.h"
#include "export/virtual_playback.h"
#include "midi/synth_out.h"

inline constexpr int kReleaseTailMs = 2000;

// The frame at which a time in milliseconds falls.
inline std::int64_t FrameAtMs(std::int64_t ms, int rate) {
    return ms * rate / 1000;
}
// Frames of a rendering of `ticks` ticks: up to the release one period after the
// last tick, then the tail.
inline std::int64_t AudioFrameCount(long long ticks, int periodMs, int rate) {
    return FrameAtMs(ticks * periodMs, rate) + FrameAtMs(kReleaseTailMs, rate);
}

// Plays `passes` passes of a started playback (which must have a step period) through `synth`
// (made for the format's rate) into the file at `path`, tagged with `title`; it appears only
// when it was written whole. False with `error` set when the rendering would be too long for a
// WAV file or the file cannot be written.
bool WriteAudioFile(VirtualPlayback& run, int passes, OfflineSynth& synth, AudioFormat format,
                    std::string_view title, const std::string& path, std::string& error);
