#include "export/audio_file.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "export/export_output.h"

namespace {

// Frames gathered before each handing to the encoder: one call per 64-frame block would cost a
// system call each for the plain formats.
constexpr int kPendingFrames = 8192;
// Blocks handed over but not yet encoded: the tool's thread waits beyond this, so a slow encoder
// holds up the rendering instead of gathering the whole file.
constexpr std::size_t kMaxFullBlocks = 4;
constexpr std::size_t kEncoderStackBytes = 1 << 20;

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

int SndfileFormat(AudioFormat format) {
    switch (format) {
        case AudioFormat::Wav:
            return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        case AudioFormat::Flac:
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case AudioFormat::Vorbis:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case AudioFormat::Opus:
            return SF_FORMAT_OGG | SF_FORMAT_OPUS;
        case AudioFormat::Mp3:
            return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    return 0;
}

// libsndfile's view of the temporary. Appends go through the atomic writer's own write, so the
// descriptor's offset stays at the end; rewrites of what is written (a header's lengths) go
// through its patch. The temporary is open for writing only, so nothing can be read back.
AudioFile& Of(void* user) {
    return *static_cast<AudioFile*>(user);
}
sf_count_t Length(void* user) {
    return Of(user).length;
}
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    AudioFile& a = Of(user);
    const sf_count_t base = whence == SEEK_CUR ? a.position : whence == SEEK_END ? a.length : 0;
    if (base + offset < 0 || base + offset > a.length) return -1;
    a.position = base + offset;
    return a.position;
}
sf_count_t Read(void*, sf_count_t, void*) {
    return 0;
}
sf_count_t Write(const void* data, sf_count_t count, void* user) {
    AudioFile& a = Of(user);
    const auto* bytes = static_cast<const char*>(data);
    const sf_count_t over = std::min(count, a.length - a.position);
    std::string reason;
    if (over > 0 && !PatchAtomicFile(a.file, static_cast<off_t>(a.position), bytes,
                                     static_cast<std::size_t>(over), reason)) {
        if (a.writeError.empty()) a.writeError = reason;
        return 0;
    }
    a.position += over;
    if (count > over && !WriteAtomicFile(a.file, bytes + over,
                                         static_cast<std::size_t>(count - over), reason)) {
        if (a.writeError.empty()) a.writeError = reason;
        return over;
    }
    a.position += count - over;
    a.length = std::max(a.length, a.position);
    return count;
}
sf_count_t Tell(void* user) {
    return Of(user).position;
}

// The reason for a failed encoder call: the write that failed, else the encoder's own words
// (its failed allocation said as the tool says any other).
std::string EncoderError(const AudioFile& audio, SNDFILE* encoder) {
    if (!audio.writeError.empty()) return audio.writeError;
    const std::string words = sf_strerror(encoder);
    if (words.find("malloc") != std::string::npos) return "out of memory";
    return "cannot encode '" + audio.file.path + "': " + words;
}

// The encoder thread: encodes each block handed over until the last one is done.
void Encode(AudioFile& audio) {
    std::unique_lock held(audio.lock);
    for (;;) {
        audio.changed.wait(held, [&] { return !audio.full.empty() || audio.closing; });
        if (audio.full.empty()) return;
        std::vector<float> block = std::move(audio.full.front());
        audio.full.pop_front();
        const bool skip = audio.failed;
        held.unlock();
        std::string failure;
        const auto frames = static_cast<sf_count_t>(block.size() / 2);
        if (!skip && sf_writef_float(audio.encoder, block.data(), frames) != frames)
            failure = EncoderError(audio, audio.encoder);
        block.clear();
        held.lock();
        if (!failure.empty() && !audio.failed) {
            audio.failed = true;
            audio.failure = failure;
        }
        audio.spare.push_back(std::move(block));
        audio.changed.notify_all();
    }
}

// The tool's thread. Hands the pending frames to the encoder thread, waiting while it is a few
// blocks behind; false (with the reason) once an encoding failed.
bool HandOver(AudioFile& audio, std::string& error) {
    std::unique_lock held(audio.lock);
    audio.changed.wait(held, [&] { return audio.full.size() < kMaxFullBlocks || audio.failed; });
    if (audio.failed) {
        error = audio.failure;
        return false;
    }
    if (!audio.pending.empty()) {
        audio.full.push_back(std::move(audio.pending));
        if (!audio.spare.empty()) {
            audio.pending = std::move(audio.spare.back());
            audio.spare.pop_back();
        } else {
            audio.pending = {};
        }
        audio.pending.clear();
        audio.pending.reserve(2 * kPendingFrames);
        audio.changed.notify_all();
    }
    return true;
}

void* EncodeThread(void* audio) {
    Encode(*static_cast<AudioFile*>(audio));
    return nullptr;
}

// The tool's thread. No more blocks: the encoder thread finishes the queue and ends.
void StopEncoding(AudioFile& audio) {
    if (!audio.workerRunning) return;
    {
        const std::lock_guard held(audio.lock);
        audio.closing = true;
    }
    audio.changed.notify_all();
    pthread_join(audio.worker, nullptr);
    audio.workerRunning = false;
}

}  // namespace

bool AudioFormatFor(std::string_view path, AudioFormat& format) {
    struct Extension {
        std::string_view text;
        AudioFormat format;
    };
    for (const Extension& e : {Extension{".wav", AudioFormat::Wav},
                               Extension{".flac", AudioFormat::Flac},
                               Extension{".ogg", AudioFormat::Vorbis},
                               Extension{".opus", AudioFormat::Opus},
                               Extension{".mp3", AudioFormat::Mp3}}) {
        if (EndsWithNoCase(path, e.text)) {
            format = e.format;
            return true;
        }
    }
    return false;
}

int AudioFormatRate(AudioFormat format, int asked) {
    if (format == AudioFormat::Opus) return 48000;
    return asked != 0 ? asked : 44100;
}

AudioFile::~AudioFile() {
    StopEncoding(*this);
    if (encoder != nullptr) sf_close(encoder);
}

bool OpenAudioFile(const std::string& path, AudioFormat format, int rate, std::string_view title,
                   AudioFile& audio, std::string& error) {
    if (!OpenExportOutput(path, audio.file, error)) return false;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SndfileFormat(format);
    static SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    audio.encoder = sf_open_virtual(&io, SFM_WRITE, &info, &audio);
    if (audio.encoder == nullptr) {
        error = EncoderError(audio, nullptr);
        return false;
    }
    // Before the first frame: the compressed formats put their tags in the stream's header.
    // Full scale rounds to the largest 16-bit sample instead of wrapping round (the limiter keeps
    // the sound under -1 dBFS anyway).
    sf_command(audio.encoder, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const std::string tag(title);
    sf_set_string(audio.encoder, SF_STR_TITLE, tag.c_str());
    audio.pending.reserve(2 * kPendingFrames);
    // A stack of 1 MiB is ample for the encoders and spares the address space the default 8 MiB
    // would take; a thread that cannot start ends the export as any other shortage does.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kEncoderStackBytes);
    const int started = pthread_create(&audio.worker, &attributes, EncodeThread, &audio);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        error = "out of memory (cannot start the encoder)";
        return false;
    }
    audio.workerRunning = true;
    return true;
}

bool WriteAudioFrames(AudioFile& audio, const float* interleaved, int frames,
                      std::string& error) {
    audio.pending.insert(audio.pending.end(), interleaved, interleaved + 2 * frames);
    return audio.pending.size() < 2 * kPendingFrames || HandOver(audio, error);
}

bool CommitAudioFile(AudioFile& audio, std::string& error) {
    if (!HandOver(audio, error)) return false;
    StopEncoding(audio);
    if (audio.failed) {
        error = audio.failure;
        return false;
    }
    SNDFILE* encoder = audio.encoder;
    audio.encoder = nullptr;
    // Closing writes what the encoder still holds and the header's final lengths.
    if (sf_close(encoder) != 0 || !audio.writeError.empty()) {
        error = audio.writeError.empty() ? "cannot finish '" + audio.file.path + "'"
                                         : audio.writeError;
        return false;
    }
    return CommitExportOutput(audio.file, error);
}
