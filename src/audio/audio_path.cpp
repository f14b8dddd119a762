#include "audio/audio_path.h"

#include <algorithm>

namespace {

// Audio thread. Caught up with `queue`: if a release found no slot there, silence everything
// now, so nothing rings on.
void SilenceAfterLoss(AudioPath& path, MessageQueue& queue, std::uint32_t& seen) {
    if (QueueTakeLostRelease(queue, seen)) {
        path.sink.apply(path.sink.context, TimedMessage{.kind = MessageKind::Silence});
    }
}

// Audio thread. Applies every queued message that is due before `blockEnd` (a frame).
void ApplyDue(AudioPath& path, std::int64_t blockEnd) {
    while (const TimedMessage* message = QueuePeek(path.queue)) {
        if (ClockFrameAt(path.clock, message->dueNs + path.latencyNs) >= blockEnd) return;
        path.sink.apply(path.sink.context, *message);
        QueuePop(path.queue);
    }
    SilenceAfterLoss(path, path.queue, path.lostSeen);
}

// Audio thread. Applies everything that waits to sound at once.
void ApplyAtOnce(AudioPath& path) {
    while (const TimedMessage* message = QueuePeek(path.atOnce)) {
        path.sink.apply(path.sink.context, *message);
        QueuePop(path.atOnce);
    }
    SilenceAfterLoss(path, path.atOnce, path.lostAtOnceSeen);
}

}  // namespace

void AudioPathInit(AudioPath& path, SynthSink sink, double sampleRate, std::int64_t latencyNs,
                   SampleClock* published) {
    path.clock = AudioClock{};
    path.clock.sampleRate = sampleRate;
    LimiterInit(path.limiter, sampleRate);
    path.sink = sink;
    path.latencyNs = latencyNs;
    path.lostSeen = path.queue.lostReleases.load();
    path.lostAtOnceSeen = path.atOnce.lostReleases.load();
    path.published = published;
}

void AudioPathCallback(AudioPath& path, std::int64_t nowNs, int frames, float* left, float* right) {
    if (frames <= 0) return;
    ClockCallback(path.clock, nowNs, frames);
    if (path.published) PublishSampleClock(*path.published, path.clock, path.latencyNs);
    ApplyAtOnce(path);
    for (int done = 0; done < frames; done += kBlockFrames) {
        const int n = std::min(kBlockFrames, frames - done);
        ApplyDue(path, path.clock.frame + done + n);
        path.sink.render(path.sink.context, n, left + done, right + done);
    }
    if (path.limited) LimiterProcess(path.limiter, left, right, frames);
}
