// The desktop's sound service (PulseAudio, or PipeWire serving its clients) as the synthesizer's
// output, through a stream of our own. The stream never waits to refill after an underrun (no
// pre-buffering): a callback that comes too late loses its sound, but no time, so the n-th frame
// we render always sounds n frames after the first, as the schedule of the notes assumes. (A
// stream that pre-buffers again after an underrun inserts silence and shifts every later note.)
#pragma once

#include <cstdint>

// Adds `frames` frames of sound to the two buffers, which start out silent; `nowNs` is
// CLOCK_MONOTONIC as the output asks. Runs on the output's audio thread: must neither allocate
// nor wait.
using PulseRender = void (*)(void* context, std::int64_t nowNs, int frames, float* left,
                             float* right);

struct PulseOutput;

// Loader thread. Connects to the default server (blocking until it answers or refuses) with a
// latency of one period, and starts the audio thread, which renders a period at a time. Null
// when no server takes the stream.
PulseOutput* OpenPulseOutput(const char* name, int sampleRate, int periodFrames, PulseRender render,
                             void* context);
// Loader thread. Stops the audio thread after its current period, then disconnects.
void ClosePulseOutput(PulseOutput* output);
