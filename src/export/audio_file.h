// The export's audio output: a file in the format its name ends in, encoded by libsndfile and
// written whole or not at all through export_output.h.
//
// Threads: the tool's one thread opens, feeds and commits the file; each open file has an
// encoder thread of its own, which encodes the blocks the tool's thread hands it (through a
// queue of a few blocks, so memory stays flat however long the rendering) and writes them to the
// temporary, so that the encoding costs the rendering no time. The temporary is the encoder
// thread's from the open to the commit, which waits for it to finish.
#pragma once

#include <pthread.h>
#include <sndfile.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "files/atomic_file.h"

enum class AudioFormat { Wav, Flac, Vorbis, Opus, Mp3 };

// Any thread. The format an output name asks for by its extension (any case): .wav, .flac,
// .ogg, .opus, .mp3. False for any other name.
bool AudioFormatFor(std::string_view path, AudioFormat& format);
// Any thread. The sample rate a format is rendered at: 48 kHz for Opus, which takes no 44.1 kHz,
// else `asked` (44100 or 48000, the sound servers' usual rates), or 44.1 kHz for 0.
int AudioFormatRate(AudioFormat format, int asked = 0);

// An open output: the temporary, the encoder writing into it, and the blocks between the tool's
// thread and the encoder thread.
struct AudioFile {
    AudioFile() = default;
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;
    ~AudioFile();  // stops the encoder thread and abandons a file that was not committed

    AtomicFile file;
    SNDFILE* encoder = nullptr;
    // The encoder thread's (libsndfile's view of the temporary, through the atomic writer).
    std::int64_t position = 0;  // the encoder's place in the temporary
    std::int64_t length = 0;    // bytes in the temporary
    std::string writeError;     // the first write that failed, in the atomic writer's words
    // The tool's thread's: interleaved stereo frames not yet handed over.
    std::vector<float> pending;
    // Between the two, under `lock`.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<float>> full;  // handed over, not yet encoded; a few at most
    std::vector<std::vector<float>> spare;
    bool closing = false;  // no more blocks come
    bool failed = false;   // an encoding failed: `failure` says why
    std::string failure;
    pthread_t worker{};
    bool workerRunning = false;
};

// The tool's thread. Opens `path` as stereo audio (16-bit samples where the format has a sample
// size) of `format` at `rate`, with `title` as its title tag, and starts its encoder thread.
bool OpenAudioFile(const std::string& path, AudioFormat format, int rate, std::string_view title,
                   AudioFile& audio, std::string& error);
// The tool's thread. Appends `frames` interleaved stereo frames, full scale at ±1. The encoders
// take floats: the MP3 encoder mangles 16-bit input, and the others lose nothing by it. False
// once an encoding failed.
bool WriteAudioFrames(AudioFile& audio, const float* interleaved, int frames,
                      std::string& error);
// The tool's thread. Hands over what is left, waits for the encoder thread to finish, closes the
// encoder and renames the temporary over the output.
bool CommitAudioFile(AudioFile& audio, std::string& error);
