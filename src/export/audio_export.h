// The exported stream rendered offline by the built-in synthesizer into an audio file (stereo,
// 16-bit, 44.1 kHz, 48 kHz on request or Opus's 48 kHz; audio_file.h encodes it). Every message sounds at its time on the .mid's grid: the start's program
// changes and tick 0 at 0, tick k at k x period (live, the timer fires tick k one period later,
// at (k + 1) x period after Play; the file starts where the first chord does, as the .mid
// does); one period after the last tick every sounding note is released, and a tail lets them
// die away. The rendering goes through
// the live synthesizer's audio path (the 64-frame block of each message, the limiter), so the
// file and the live sound hold the same notes on the same frames.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/audio_file.h"
#include "export/virtual_playback.h"
#include "midi/synth_out.h"

inline constexpr int kReleaseTailMs = 2000;

// The frame at which a time in milliseconds falls.
inline std::int64_t FrameAtMs(std::int64_t ms, int rate) {
    return ms * rate / 1000;
}
// Plays `passes` passes of a started playback (which must have a step period) through `synth`
// (made for `rate`, AudioFormatRate's for the format) into the file at `path`, tagged with `title`; it appears only
// when it was written whole. False with `error` set when the rendering would be too long for a
// WAV file or the file cannot be written.
bool WriteAudioFile(VirtualPlayback& run, int passes, OfflineSynth& synth, AudioFormat format,
                    int rate, std::string_view title, const std::string& path, std::string& error);

// One part of the stream in a file of its own: its name (in the file's name and title) and the
// MIDI channel it plays on.
struct Stem {
    std::string_view name;
    int channel = 0;
};
// The stems of a rendering: the chords (channel 1), the bass (channel 2), and what channel 10
// plays: "drums" with a drum groove (the clicks and the count-in's sticks with them), else
// "clicks" with the metronome or a count-in.
std::vector<Stem> StemsOf(bool clicks, bool drums);
// The file of one stem: the output's name with "-STEM" before its extension ("song.wav" becomes
// "song-bass.wav").
std::string StemPath(const std::string& path, std::string_view stem);
// The same rendering as WriteAudioFile, but each stem into its own file (StemPath of `path`,
// titled "TITLE (STEM)") and on its own synthesizer of `synths` (one per stem): every file is
// as long as the mix and starts at the same frame, and their sum is the limited mix (see the
// renderer in the source). The files are committed one after another at the end; one that fails
// leaves those before it written.
bool WriteAudioStems(VirtualPlayback& run, int passes, std::span<const Stem> stems,
                     std::span<OfflineSynth* const> synths, AudioFormat format, int rate,
                     std::string_view title, const std::string& path, std::string& error);
