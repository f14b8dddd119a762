#include "export/audio_export.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/audio_path.h"
#include "audio/monotonic_clock.h"
#include "export/audio_file.h"
#include "midi/channels.h"
#include "midi/synth_out_settings.h"

namespace {

// The rendering thread, as below.
void ApplyOffline(void* synth, const TimedMessage& message) {
    static_cast<OfflineSynth*>(synth)->Apply(message);
}
void RenderOffline(void* synth, int frames, float* left, float* right) {
    static_cast<OfflineSynth*>(synth)->RenderFloat(frames, left, right);
}

// Renders through the live synthesizer's own audio path, in its periods, in virtual time: the
// callback for frames [F, F + period) comes at latency + F / rate, so a message due at time T
// lands on the 64-frame block that holds frame T x rate, the block it would sound in live, and
// passes through the same limiter. The limiter's look-ahead delay is cut from the start, so
// frame 0 of the file is frame 0 of the schedule.
// Like the rest of the export, on its one thread.
class Renderer {
  public:
    Renderer(OfflineSynth& synth, AudioFile& file, int rate)
        : file_(file), path_(std::make_unique<AudioPath>()), rate_(rate) {
        AudioPathInit(*path_, SynthSink{ApplyOffline, RenderOffline, &synth}, rate,
                      kSynthLatencyNs);
    }

    // Runs every callback that would come before `ns`.
    bool RunUntil(std::int64_t ns, std::int64_t frames, std::string& error) {
        while (CallbackNs() < ns && written_ < frames) {
            if (!Callback(frames, error)) return false;
        }
        return true;
    }

    // Sends `messages`, due at `ns` of the file; with `ownTimes`, a click (channel 10) at its own
    // due time, moved as the ticks are (those of a tick come in time order, so the queue is never
    // held up).
    void Send(std::span<const StreamMessage> messages, std::int64_t ns, bool ownTimes,
              int periodMs) {
        for (const StreamMessage& m : messages) {
            const bool click = (m.status & 0x0F) == kClickChannel - 1;
            const std::int64_t own = m.dueNs - static_cast<std::int64_t>(periodMs) * kNsPerMs;
            const std::int64_t due = ownTimes && click ? std::max(own, ns) : ns;
            QueuePush(path_->queue,
                      TimedMessage{due, MessageKind::Short, m.status, m.data1, m.data2});
        }
    }

    // Renders until the file holds `frames` frames.
    bool Finish(std::int64_t frames, std::string& error) {
        while (written_ < frames) {
            if (!Callback(frames, error)) return false;
        }
        return true;
    }

  private:
    std::int64_t CallbackNs() const {
        return kSynthLatencyNs + rendered_ * 1'000'000'000 / rate_;
    }

    bool Callback(std::int64_t frames, std::string& error) {
        std::fill(std::begin(left_), std::end(left_), 0.0f);
        std::fill(std::begin(right_), std::end(right_), 0.0f);
        AudioPathCallback(*path_, CallbackNs(), kSynthPeriodFrames, left_, right_);
        const std::int64_t first = rendered_;
        rendered_ += kSynthPeriodFrames;
        const int skip = static_cast<int>(
            std::clamp<std::int64_t>(kLimiterDelayFrames - first, 0, kSynthPeriodFrames));
        const int n =
            static_cast<int>(std::min<std::int64_t>(kSynthPeriodFrames - skip, frames - written_));
        for (int i = 0; i < n; ++i) {
            samples_[2 * i] = left_[skip + i];
            samples_[2 * i + 1] = right_[skip + i];
        }
        if (n <= 0) return true;
        if (!WriteAudioFrames(file_, samples_, n, error)) return false;
        written_ += n;
        return true;
    }

    AudioFile& file_;
    std::unique_ptr<AudioPath> path_;  // large: the queue's slots
    int rate_;
    float left_[kSynthPeriodFrames];
    float right_[kSynthPeriodFrames];
    float samples_[2 * kSynthPeriodFrames];  // interleaved
    std::int64_t rendered_ = 0;  // frames through the path, the look-ahead included
    std::int64_t written_ = 0;   // frames in the file
};

// The file's time of tick `tick`: the first tick at 0, as in the .mid, though live it comes one
// period after Play.
std::int64_t FileNs(long long tick, int periodMs) {
    return tick * periodMs * kNsPerMs;
}

}  // namespace

bool WriteAudioFile(VirtualPlayback& run, int passes, OfflineSynth& synth, AudioFormat format,
                    std::string_view title, const std::string& path, std::string& error) {
    const int period = TickPeriodMs(run);
    if (period < 1) {
        error = "the theme has no step period";
        return false;
    }
    const long long ticks = TicksPerPass(run) * passes;
    // The 32-bit sizes of a WAV header hold about 6 hours (a little header and tags aside); the
    // test is made in milliseconds first, where it cannot overflow even for the largest --loops.
    constexpr std::int64_t kMaxWavFrames = (static_cast<std::int64_t>(UINT32_MAX) - 4096) / 4;
    const int rate = AudioFormatRate(format);
    if (format == AudioFormat::Wav &&
        ticks * period + kReleaseTailMs > kMaxWavFrames / rate * 1000) {
        error = "too many passes for a WAV file (it holds at most about 6 hours)";
        return false;
    }
    const std::int64_t frames = AudioFrameCount(ticks, period, rate);

    AudioFile file;
    if (!OpenAudioFile(path, format, rate, title, file, error)) return false;
    Renderer renderer(synth, file, rate);
    const bool played =
        PlayTicks(run, ticks, [&](long long tick, std::span<const StreamMessage> messages) {
            const std::int64_t due = FileNs(std::max(tick, 0LL), period);
            if (!renderer.RunUntil(due, frames, error)) return false;
            renderer.Send(messages, due, tick >= 0, period);
            return true;
        });
    if (!played) return false;
    // One period after the last tick, where the next would come, every sounding note is released.
    StopVirtualPlayback(run);
    const std::int64_t stopDue = FileNs(ticks, period);
    if (!renderer.RunUntil(stopDue, frames, error)) return false;
    renderer.Send(run.group, stopDue, false, period);
    if (!renderer.Finish(frames, error)) return false;
    return CommitAudioFile(file, error);
}
