#include "export/audio_export.h"

#include <algorithm>
#include <array>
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

// One synthesizer's share of a rendering: its audio path, its buffers and its file.
struct Lane {
    OfflineSynth* synth = nullptr;
    AudioFile* file = nullptr;
    std::unique_ptr<AudioPath> path;  // large: the queue's slots
    float left[kSynthPeriodFrames];
    float right[kSynthPeriodFrames];
    float samples[2 * kSynthPeriodFrames];  // interleaved
    // The stem's own look-ahead delay, matching the mix limiter's.
    float delayLeft[kLimiterDelayFrames] = {};
    float delayRight[kLimiterDelayFrames] = {};
};

// Renders through the live synthesizer's own audio path, in its periods, in virtual time: the
// callback for frames [F, F + period) comes at latency + F / rate, so a message due at time T
// lands on the 64-frame block that holds frame T x rate, the block it would sound in live, and
// passes through the same limiter. The limiter's look-ahead delay is cut from the start, so
// frame 0 of the file is frame 0 of the schedule.
//
// One lane is the mix, limited in its own path as live. Several lanes are stems, each a part on
// a synthesizer of its own: their sum (what one synthesizer playing every part renders, the
// voices, reverb and chorus adding up) goes through the limiter, and the gain it applies to
// each frame of the sum is applied to that frame of every stem, delayed alike. So the stems add
// up to the limited mix even where the limiter acts.
// Like the rest of the export, on its one thread.
class Renderer {
  public:
    Renderer(std::span<OfflineSynth* const> synths, std::span<AudioFile* const> files, int rate)
        : lanes_(synths.size()), rate_(rate) {
        for (std::size_t i = 0; i < lanes_.size(); ++i) {
            Lane& lane = lanes_[i];
            lane.synth = synths[i];
            lane.file = files[i];
            lane.path = std::make_unique<AudioPath>();
            AudioPathInit(*lane.path, SynthSink{ApplyOffline, RenderOffline, lane.synth}, rate,
                          kSynthLatencyNs);
            lane.path->limited = lanes_.size() == 1;
        }
        LimiterInit(mixLimiter_, rate);
    }

    // The lane of each channel (0-15), for stems: what `laneOfChannel` says.
    std::array<int, 16> laneOfChannel{};

    // Runs every callback that would come before `ns`.
    bool RunUntil(std::int64_t ns, std::int64_t frames, std::string& error) {
        while (CallbackNs() < ns && written_ < frames) {
            if (!Callback(frames, error)) return false;
        }
        return true;
    }

    // Sends `messages`, due at `ns` of the file; with `ownTimes`, a click or a drum hit (channel
    // 10) at its own due time, moved as the ticks are (`originNs` is the first tick's due time;
    // those of a tick come in time order, so the queue is never held up).
    void Send(std::span<const StreamMessage> messages, std::int64_t ns, bool ownTimes,
              std::int64_t originNs) {
        for (const StreamMessage& m : messages) {
            const int channel = m.status & 0x0F;
            const bool click = channel == kClickChannel - 1;
            const std::int64_t own = m.dueNs - originNs;
            const std::int64_t due = ownTimes && click ? std::max(own, ns) : ns;
            QueuePush(lanes_[static_cast<std::size_t>(laneOfChannel[channel])].path->queue,
                      TimedMessage{due, MessageKind::Short, m.status, m.data1, m.data2});
        }
    }

    // Renders until the files hold `frames` frames.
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

    // The sum of the stems through the limiter; each stem then gets the gain of each frame.
    void LimitStems() {
        std::fill(std::begin(mixLeft_), std::end(mixLeft_), 0.0f);
        std::fill(std::begin(mixRight_), std::end(mixRight_), 0.0f);
        for (const Lane& lane : lanes_) {
            for (int i = 0; i < kSynthPeriodFrames; ++i) {
                mixLeft_[i] += lane.left[i];
                mixRight_[i] += lane.right[i];
            }
        }
        LimiterProcess(mixLimiter_, mixLeft_, mixRight_, kSynthPeriodFrames, gains_);
        for (Lane& lane : lanes_) {
            int at = delayAt_;
            for (int i = 0; i < kSynthPeriodFrames; ++i) {
                const float left = lane.delayLeft[at] * gains_[i];
                const float right = lane.delayRight[at] * gains_[i];
                lane.delayLeft[at] = lane.left[i];
                lane.delayRight[at] = lane.right[i];
                lane.left[i] = left;
                lane.right[i] = right;
                at = (at + 1) % kLimiterDelayFrames;
            }
        }
        delayAt_ = (delayAt_ + kSynthPeriodFrames) % kLimiterDelayFrames;
    }

    bool Callback(std::int64_t frames, std::string& error) {
        const std::int64_t now = CallbackNs();
        for (Lane& lane : lanes_) {
            std::fill(std::begin(lane.left), std::end(lane.left), 0.0f);
            std::fill(std::begin(lane.right), std::end(lane.right), 0.0f);
            AudioPathCallback(*lane.path, now, kSynthPeriodFrames, lane.left, lane.right);
        }
        if (lanes_.size() > 1) LimitStems();
        const std::int64_t first = rendered_;
        rendered_ += kSynthPeriodFrames;
        const int skip = static_cast<int>(
            std::clamp<std::int64_t>(kLimiterDelayFrames - first, 0, kSynthPeriodFrames));
        const int n =
            static_cast<int>(std::min<std::int64_t>(kSynthPeriodFrames - skip, frames - written_));
        if (n <= 0) return true;
        for (Lane& lane : lanes_) {
            for (int i = 0; i < n; ++i) {
                lane.samples[2 * i] = lane.left[skip + i];
                lane.samples[2 * i + 1] = lane.right[skip + i];
            }
            if (!WriteAudioFrames(*lane.file, lane.samples, n, error)) return false;
        }
        written_ += n;
        return true;
    }

    std::vector<Lane> lanes_;
    int rate_;
    Limiter mixLimiter_;
    float mixLeft_[kSynthPeriodFrames];
    float mixRight_[kSynthPeriodFrames];
    float gains_[kSynthPeriodFrames];
    int delayAt_ = 0;
    std::int64_t rendered_ = 0;  // frames through the path, the look-ahead included
    std::int64_t written_ = 0;   // frames in the files
};


// Plays the run into every lane's file and commits them.
bool Render(VirtualPlayback& run, int passes, std::span<OfflineSynth* const> synths,
            const std::array<int, 16>& laneOfChannel, AudioFormat format, int rate,
            std::span<const std::string> titles, std::span<const std::string> paths,
            std::string& error) {
    const int period = TickPeriodMs(run);
    if (period < 1) {
        error = "the theme has no step period";
        return false;
    }
    const long long ticks = TicksToPlay(run, passes);
    // The file starts at the first tick, as the .mid does, though live it comes one period after
    // Play: every time below is moved by the first tick's due time. `endNs` is where the tick
    // after the last would come (with the practice ramp, after the passes' own tempi).
    std::int64_t endNs = 0;
    const std::int64_t originNs = TempoStretches(run, passes, endNs).front().startNs;
    const std::int64_t lengthMs = (endNs - originNs) / kNsPerMs;
    // The 32-bit sizes of a WAV header hold about 6 hours (a little header and tags aside); the
    // test is made in milliseconds first, where it cannot overflow even for the largest --loops.
    constexpr std::int64_t kMaxWavFrames = (static_cast<std::int64_t>(UINT32_MAX) - 4096) / 4;
    if (format == AudioFormat::Wav &&
        lengthMs + kReleaseTailMs > kMaxWavFrames / rate * 1000) {
        error = "too many passes for a WAV file (it holds at most about 6 hours)";
        return false;
    }
    const std::int64_t frames = FrameAtMs(lengthMs, rate) + FrameAtMs(kReleaseTailMs, rate);

    std::vector<std::unique_ptr<AudioFile>> files;
    std::vector<AudioFile*> filePointers;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        files.push_back(std::make_unique<AudioFile>());
        filePointers.push_back(files.back().get());
        if (!OpenAudioFile(paths[i], format, rate, titles[i], *files.back(), error)) return false;
    }
    Renderer renderer(synths, filePointers, rate);
    renderer.laneOfChannel = laneOfChannel;
    const bool played =
        PlayTicks(run, ticks, [&](long long tick, std::span<const StreamMessage> messages) {
            const std::int64_t due = tick < 0 ? 0 : run.tickDueNs - originNs;
            if (!renderer.RunUntil(due, frames, error)) return false;
            renderer.Send(messages, due, tick >= 0, originNs);
            return true;
        });
    if (!played) return false;
    // One period after the last tick, where the next would come, every sounding note is released.
    StopVirtualPlayback(run);
    const std::int64_t stopDue = endNs - originNs;
    if (!renderer.RunUntil(stopDue, frames, error)) return false;
    renderer.Send(run.group, stopDue, false, originNs);
    if (!renderer.Finish(frames, error)) return false;
    for (const auto& file : files) {
        if (!CommitAudioFile(*file, error)) return false;
    }
    return true;
}

}  // namespace

bool WriteAudioFile(VirtualPlayback& run, int passes, OfflineSynth& synth, AudioFormat format,
                    int rate, std::string_view title, const std::string& path, std::string& error) {
    OfflineSynth* const synths[] = {&synth};
    const std::string titles[] = {std::string(title)};
    return Render(run, passes, synths, {}, format, rate, titles, {&path, 1}, error);
}

std::vector<Stem> StemsOf(bool clicks, bool drums) {
    std::vector<Stem> stems = {{"chords", kTrebleChannel}, {"bass", kBassChannel}};
    if (drums) {
        stems.push_back({"drums", kClickChannel});
    } else if (clicks) {
        stems.push_back({"clicks", kClickChannel});
    }
    return stems;
}

std::string StemPath(const std::string& path, std::string_view stem) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const std::size_t at = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                               ? path.size()
                               : dot;
    return path.substr(0, at) + "-" + std::string(stem) + path.substr(at);
}

bool WriteAudioStems(VirtualPlayback& run, int passes, std::span<const Stem> stems,
                     std::span<OfflineSynth* const> synths, AudioFormat format, int rate,
                     std::string_view title, const std::string& path, std::string& error) {
    std::array<int, 16> laneOfChannel{};  // a channel no stem names sounds with the first
    std::vector<std::string> titles;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < stems.size(); ++i) {
        laneOfChannel[static_cast<std::size_t>(stems[i].channel - 1)] = static_cast<int>(i);
        titles.push_back(std::string(title) + " (" + std::string(stems[i].name) + ")");
        paths.push_back(StemPath(path, stems[i].name));
    }
    return Render(run, passes, synths, laneOfChannel, format, rate, titles, paths, error);
}
