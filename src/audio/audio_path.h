// Everything between the queue of timed messages and the sound card, for one synthesizer: each
// callback maps the clock to output frames, then, for each 64-frame block, applies the messages
// whose due time plus the fixed latency falls in that block (in queue order; a late one in the
// first block) and renders the block, then limits the whole period. The export renders through
// the same path in virtual time, so it places the same notes on the same frames.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/audio_clock.h"
#include "audio/limiter.h"
#include "audio/message_queue.h"
#include "audio/sample_clock.h"
#include "audio/timed_message.h"

// The synthesizer's own rendering engine drives voices in blocks of this size; a message applied
// between two blocks starts sounding exactly at the block boundary.
inline constexpr int kBlockFrames = 64;

// What the path plays on. Both run on the audio thread and must neither allocate nor wait.
struct SynthSink {
    void (*apply)(void* context, const TimedMessage& message) = nullptr;
    // Adds `frames` frames of sound to the two buffers (which start out silent).
    void (*render)(void* context, int frames, float* left, float* right) = nullptr;
    void* context = nullptr;
};

struct AudioPath {
    MessageQueue queue;
    // Messages to sound as soon as the next callback starts, ahead of the timed ones still
    // waiting: the keyboard's, which are due when they arrive. Same producer rule as `queue`.
    // A flood of 10 000 messages a second puts about 100 in it between two callbacks; its 4096
    // slots hold 400 ms of that before only releases get in.
    MessageQueue atOnce;
    AudioClock clock;
    Limiter limiter;
    bool limited = true;  // false: the caller limits (the export's stems share their mix's limiter)
    SynthSink sink;
    std::int64_t latencyNs = 0;  // from a message's due time to the frame it is applied at
    std::uint32_t lostSeen = 0;
    std::uint32_t lostAtOnceSeen = 0;
    SampleClock* published = nullptr;  // where each callback publishes the clock, if anywhere
    // Set between two outputs, for the first callback of the next: what fell due meanwhile is
    // dropped (strikes) or applied (everything else), and every voice is silenced.
    bool resuming = false;
    // Callbacks so far: a driver whose count stands still has stopped calling.
    std::atomic<std::uint64_t> callbacks{0};
};

// Any thread, before the first callback. `published`, when given, must outlive the callbacks.
void AudioPathInit(AudioPath& path, SynthSink sink, double sampleRate, std::int64_t latencyNs,
                   SampleClock* published = nullptr);
// Any thread, while no callback runs: after an output was lost and before the next one starts.
// Its first callback starts the clock's loop afresh (the frames count on), drops the strikes that
// fell due while there was no output, applies the releases and program changes among them, and
// silences what still sounds, so the sound comes back with the next step and no note hangs.
void AudioPathResume(AudioPath& path);
// Audio thread. One callback: `frames` frames of silence-initialised stereo in `left`/`right`
// come back rendered and limited. `nowNs` is CLOCK_MONOTONIC at the callback's start. What
// waits in `atOnce` goes into the first block, before anything of `queue`.
void AudioPathCallback(AudioPath& path, std::int64_t nowNs, int frames, float* left, float* right);
