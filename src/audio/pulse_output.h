// The desktop's sound service (PulseAudio, or PipeWire serving its clients) as the synthesizer's
// output, through a stream of our own. The stream never waits to refill after an underrun (no
// pre-buffering): a callback that comes too late loses its sound, but no time, so the n-th frame
// we render always sounds n frames after the first, as the schedule of the notes assumes. (A
// stream that pre-buffers again after an underrun inserts silence and shifts every later note.)
// The output watches its connection (the context's and the stream's state), so that a server
// that goes away is known at once and another output can be opened.
#pragma once

#include <cstdint>

// Adds `frames` frames of sound to the two buffers, which start out silent; `nowNs` is the
// CLOCK_MONOTONIC time of the period as the stream's buffer places it (when it is asked for,
// less the room the server then had: see the source). Runs on the output's audio thread: must
// neither allocate nor wait.
using PulseRender = void (*)(void* context, std::int64_t nowNs, int frames, float* left,
                             float* right);

struct PulseOutput;

// How long opening waits for a server that accepts the connection but does not answer.
inline constexpr int kPulseOpenTimeoutMs = 2000;

// Loader thread. Connects to the default server (never starting one) with a latency of one
// period, and starts the audio thread, which renders a period at a time. Null when no server
// takes the stream within `timeoutMs`.
PulseOutput* OpenPulseOutput(const char* name, int sampleRate, int periodFrames, PulseRender render,
                             void* context, int timeoutMs = kPulseOpenTimeoutMs);
// Loader thread. The sample rate of the server's default sink (what the stream should play at,
// so that nothing resamples it: 48 kHz on PipeWire's usual graph); 0 when no server answers
// within `timeoutMs`.
int PulseDefaultSinkRate(const char* name, int timeoutMs = kPulseOpenTimeoutMs);
// Any thread. True once the server went away or the stream failed: the output stays silent for
// good, and should be closed.
bool PulseOutputLost(const PulseOutput* output);
// Loader thread. Stops the audio thread after its current period, then disconnects.
void ClosePulseOutput(PulseOutput* output);
