// The export's audio output: a file in the format its name ends in, encoded by libsndfile and
// written whole or not at all through export_output.h. The export tool's one thread.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_file.h"

enum class AudioFormat { Wav, Flac, Vorbis, Opus, Mp3 };

// The format an output name asks for by its extension (any case): .wav, .flac, .ogg, .opus,
// .mp3. False for any other name.
bool AudioFormatFor(std::string_view path, AudioFormat& format);
// The sample rate a format is rendered at: 48 kHz for Opus, which takes no 44.1 kHz, else
// 44.1 kHz.
int AudioFormatRate(AudioFormat format);

// An open output: the temporary, the encoder writing into it, and what it gathers before each
// handing to the encoder.
struct AudioFile {
    AudioFile() = default;
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;
    ~AudioFile();  // abandons a file that was not committed

    AtomicFile file;
    SNDFILE* encoder = nullptr;
    std::int64_t position = 0;  // the encoder's place in the temporary
    std::int64_t length = 0;    // bytes in the temporary
    std::string writeError;     // the first write that failed, in the atomic writer's words
    std::vector<float> pending;  // interleaved stereo frames not yet encoded
};

// Opens `path` as stereo audio (16-bit samples where the format has a sample size) of `format` at `rate`, with `title` as its title tag.
bool OpenAudioFile(const std::string& path, AudioFormat format, int rate, std::string_view title,
                   AudioFile& audio, std::string& error);
// Appends `frames` interleaved stereo frames, full scale at ±1. The encoders take floats: the MP3
// encoder mangles 16-bit input, and the others lose nothing by it.
bool WriteAudioFrames(AudioFile& audio, const float* interleaved, int frames,
                      std::string& error);
// Encodes what is left, closes the encoder and renames the temporary over the output.
bool CommitAudioFile(AudioFile& audio, std::string& error);
