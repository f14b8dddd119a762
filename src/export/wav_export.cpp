/*
 * Renders a started playback into a 16-bit PCM WAV file by alternating two steps: the synthesizer
 * is run up to a frame, then given the messages that fall there. WriteWavFile computes the length
 * first, writes the header from it, and lets PlayTicks drive the ticks. Renderer holds the frame
 * position that ties the message groups to the audio and streams each chunk to the output file, so
 * memory use does not grow with the length.
 */
#include "export/wav_export.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "export/export_output.h"

namespace {

constexpr int kBytesPerFrame = kWavChannels * 2;
constexpr int kChunkFrames = 8192;

// Any thread.
void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    // Shifting makes the result independent of the host's byte order: 44100 (0xAC44) in 4 bytes
    // becomes 44 AC 00 00.
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Renders and writes frames until `frame`; the synthesizer keeps sounding what it was sent.
// Window thread, like the rest of the export.
class Renderer {
public:
    Renderer(OfflineSynth& synth, AtomicFile& file) : synth_(synth), file_(file) {
        samples_.resize(static_cast<std::size_t>(kChunkFrames) * kWavChannels);
        bytes_.resize(static_cast<std::size_t>(kChunkFrames) * kBytesPerFrame);
    }

    // The target is an absolute frame, not a count, and one already reached renders nothing. From
    // 0 to 20000 the chunks are 8192, 8192 and 3616 frames.
    bool RenderUntil(std::int64_t frame, std::string& error) {
        while (rendered_ < frame) {
            // The minimum is taken in 64 bits, so the narrowing to int never sees more than
            // kChunkFrames.
            const int n = static_cast<int>(std::min<std::int64_t>(kChunkFrames, frame - rendered_));
            synth_.Render(n, samples_.data());
            const std::size_t size = static_cast<std::size_t>(n) * kBytesPerFrame;
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(bytes_.data(), samples_.data(), size);
            } else {
                for (std::size_t i = 0; i < size / 2; ++i) {
                    PutLittleEndian(&bytes_[2 * i], static_cast<std::uint16_t>(samples_[i]), 2);
                }
            }
            if (!WriteAtomicFile(file_, bytes_.data(), size, error)) return false;
            rendered_ += n;
        }
        return true;
    }

    // Messages carry no time here: they fall at the frame rendered so far, so RenderUntil must
    // come first.
    void Send(std::span<const StreamMessage> messages) {
        for (const StreamMessage& m : messages) synth_.Send(m.status, m.data1, m.data2);
    }

private:
    OfflineSynth& synth_;
    AtomicFile& file_;
    std::vector<std::int16_t> samples_;
    std::vector<std::uint8_t> bytes_;
    std::int64_t rendered_ = 0;
};

}  // namespace

// Any thread.
std::array<std::uint8_t, 44> WavHeader(std::uint32_t frames) {
    // Wraps above 1073741823 frames; WriteWavFile's length test keeps its own count below that.
    const std::uint32_t dataBytes = frames * kBytesPerFrame;
    std::array<std::uint8_t, 44> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's head make 36.
    PutLittleEndian(&h[4], 36 + dataBytes, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLittleEndian(&h[16], 16, 4);  // the size of a plain PCM format chunk
    PutLittleEndian(&h[20], 1, 2);   // PCM
    PutLittleEndian(&h[22], kWavChannels, 2);
    PutLittleEndian(&h[24], kWavSampleRate, 4);
    PutLittleEndian(&h[28], kWavSampleRate * kBytesPerFrame, 4);
    PutLittleEndian(&h[32], kBytesPerFrame, 2);
    PutLittleEndian(&h[34], 16, 2);
    std::memcpy(&h[36], "data", 4);
    PutLittleEndian(&h[40], dataBytes, 4);
    return h;
}

// Window thread.
bool WriteWavFile(VirtualPlayback& run, int passes, OfflineSynth& synth, const std::string& path,
                  std::string& error) {
    const int period = TickPeriodMs(run);
    if (period < 1) {
        error = "the theme has no step period";
        return false;
    }
    const long long ticks = TicksPerPass(run) * passes;
    // The 32-bit sizes of the header hold about 6 hours; the test is made in milliseconds first,
    // where it cannot overflow even for the largest --loops.
    constexpr std::int64_t kMaxFrames = (static_cast<std::int64_t>(UINT32_MAX) - 36) / kBytesPerFrame;
    // Dividing first rounds the limit down to whole seconds: 1073741814 frames give 24347 s, so
    // 24347000 ms.
    if ((ticks + 1) * period + kReleaseTailMs > kMaxFrames / kWavSampleRate * 1000) {
        error = "too many passes for a WAV file (it holds at most about 6 hours)";
        return false;
    }
    const std::int64_t frames = WavFrameCount(ticks, period);

    AtomicFile file;
    if (!OpenExportOutput(path, file, error)) return false;
    const auto header = WavHeader(static_cast<std::uint32_t>(frames));
    if (!WriteAtomicFile(file, header.data(), header.size(), error)) return false;

    Renderer renderer(synth, file);
    // A failed write returns false from the visit, which ends PlayTicks with `error` already set.
    const bool played = PlayTicks(run, ticks, [&](long long tick, std::span<const StreamMessage> messages) {
        if (!renderer.RenderUntil(FrameAtMs((tick + 1) * period), error)) return false;
        renderer.Send(messages);
        return true;
    });
    // Returning without a commit destroys `file`, whose destructor removes the temporary.
    if (!played) return false;
    // One period after the last tick, where the next would come, every sounding note is released.
    StopVirtualPlayback(run);
    if (!renderer.RenderUntil(FrameAtMs((ticks + 1) * period), error)) return false;
    // PlayTicks has ended, so the releases that stopping left in the group must be sent here.
    renderer.Send(run.group);
    if (!renderer.RenderUntil(frames, error)) return false;
    return CommitExportOutput(file, error);
}
