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

// Audio thread. The first callback after an outage: of what was due before this callback's
// first frame, only what ends or sets up a sound is applied.
void ApplyStale(AudioPath& path, MessageQueue& queue) {
    while (const TimedMessage* message = QueuePeek(queue)) {
        if (ClockFrameAt(path.clock, message->dueNs + path.latencyNs) >= path.clock.frame) break;
        if (!IsStrike(*message)) path.sink.apply(path.sink.context, *message);
        QueuePop(queue);
    }
}

}  // namespace

void AudioPathResume(AudioPath& path) {
    if (path.clock.locked) path.clock.frame += path.clock.periodFrames;  // the last one rendered
    path.clock.locked = false;
    path.clock.coasting = 0;
    path.resuming = true;
}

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
    path.callbacks.fetch_add(1, std::memory_order_relaxed);
    if (path.published) PublishSampleClock(*path.published, path.clock, path.latencyNs);
    if (path.resuming) {
        ApplyStale(path, path.atOnce);
        ApplyStale(path, path.queue);
        path.sink.apply(path.sink.context, TimedMessage{.kind = MessageKind::Silence});
        path.resuming = false;
    }
    ApplyAtOnce(path);
    for (int done = 0; done < frames; done += kBlockFrames) {
        const int n = std::min(kBlockFrames, frames - done);
        ApplyDue(path, path.clock.frame + done + n);
        path.sink.render(path.sink.context, n, left + done, right + done);
    }
    if (path.limited) LimiterProcess(path.limiter, left, right, frames);
}
