#include "audio/audio_path.h"

#include <algorithm>

namespace {

// Audio thread. Applies every queued message that is due before `blockEnd` (a frame).
void ApplyDue(AudioPath& path, std::int64_t blockEnd) {
    while (const TimedMessage* message = QueuePeek(path.queue)) {
        if (ClockFrameAt(path.clock, message->dueNs + path.latencyNs) >= blockEnd) return;
        path.sink.apply(path.sink.context, *message);
        QueuePop(path.queue);
    }
    // Caught up: if a release found no slot, silence everything now, so nothing rings on.
    if (QueueTakeLostRelease(path.queue, path.lostSeen)) {
        path.sink.apply(path.sink.context, TimedMessage{.kind = MessageKind::Reset});
    }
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
    path.published = published;
}

void AudioPathCallback(AudioPath& path, std::int64_t nowNs, int frames, float* left, float* right) {
    if (frames <= 0) return;
    ClockCallback(path.clock, nowNs, frames);
    if (path.published) PublishSampleClock(*path.published, path.clock, path.latencyNs);
    for (int done = 0; done < frames; done += kBlockFrames) {
        const int n = std::min(kBlockFrames, frames - done);
        ApplyDue(path, path.clock.frame + done + n);
        path.sink.render(path.sink.context, n, left + done, right + done);
    }
    LimiterProcess(path.limiter, left, right, frames);
}
