#include "audio/pulse_output.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "audio/monotonic_clock.h"
#include "audio/pulse_library.h"
#include "audio/realtime.h"

struct PulseOutput {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    PulseRender render = nullptr;
    void* renderContext = nullptr;
    int periodFrames = 0;
    int sampleRate = 0;
    std::size_t periodBytes = 0;
    std::size_t written = 0;  // of the current period; periodBytes: the next is due to render
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> interleaved;
    // Until the server asks for periods at their pace, it gets silence: a new stream's first
    // period is often taken a second before the next (the sink starting up), and a clock that
    // locked on it would be off by that second until it noticed.
    bool flowing = false;
    bool realtimeAsked = false;
    int silentPeriods = 0;
    std::int64_t lastAskedNs = 0;
    bool timedOut = false;  // the opening's deadline passed (under the loop's lock)
    int sinkRate = 0;       // the default sink's, once asked (under the loop's lock)
    bool sinkAnswered = false;
    bool stopping = false;  // closing: render no more (under the loop's lock)
    std::atomic<bool> lost{false};
};

namespace {

// Silent periods after which the stream counts as flowing whatever its pace.
constexpr int kMaxSilentPeriods = 100;
// Above the playback timer's 40 (a tick never holds up a period), below the sound servers' own
// audio threads.
constexpr int kAudioPriority = 45;


// The audio thread (the loop's). True once the server asks for periods at their pace: two asked
// for within two periods of each other.
bool Flowing(PulseOutput& output, std::int64_t nowNs) {
    if (output.flowing) return true;
    const std::int64_t periodNs =
        static_cast<std::int64_t>(output.periodFrames) * 1'000'000'000 / output.sampleRate;
    output.flowing = (output.lastAskedNs != 0 && nowNs - output.lastAskedNs < 2 * periodNs) ||
                     ++output.silentPeriods > kMaxSilentPeriods;
    output.lastAskedNs = nowNs;
    return output.flowing;
}

// The audio thread (the loop's). The time a period is rendered at, as the sample clock's loop
// takes it: when the period's first frame will play, less the stream's whole buffer, which is
// the time less the room the server has. The server asks in its own quanta, which need not fall
// on our periods (pipewire-pulse asks for 256 frames every 5.3 ms, so a period of 448 frames
// is rendered up to 4 ms before or after its turn, in a saw-tooth), and a thread held up finds
// more room: the room says how far ahead of the sound the period is, the time of asking does not.
std::int64_t PeriodStampNs(const PulseOutput& output, std::int64_t nowNs, std::size_t room) {
    const auto roomFrames = static_cast<std::int64_t>(room / (2 * sizeof(float)));
    return nowNs - roomFrames * 1'000'000'000 / output.sampleRate;
}

// The audio thread (the loop's). A period is rendered only when the server has room for some of
// it, and handed over whole before the next is rendered, as a blocking write would.
void Fill(PulseOutput& output) {
    if (output.stopping || output.lost.load(std::memory_order_relaxed)) return;
    if (Pulse().pa_stream_get_state(output.stream) != PA_STREAM_READY) return;  // its state says more
    if (!output.realtimeAsked) {
        // Once, before the first period: the stream's periods need the CPU on time, under load
        // too. Refused, the thread runs on at normal priority.
        output.realtimeAsked = true;
        MakeThisThreadRealtime(kAudioPriority);
    }
    for (;;) {
        const std::size_t room = Pulse().pa_stream_writable_size(output.stream);
        if (room == static_cast<std::size_t>(-1)) {
            output.lost.store(true, std::memory_order_relaxed);
            return;
        }
        if (room == 0) return;
        if (output.written == output.periodBytes) {
            std::fill(output.left.begin(), output.left.end(), 0.0f);
            std::fill(output.right.begin(), output.right.end(), 0.0f);
            const std::int64_t nowNs = MonotonicNowNs();
            if (Flowing(output, nowNs)) {
                output.render(output.renderContext, PeriodStampNs(output, nowNs, room),
                              output.periodFrames, output.left.data(), output.right.data());
            }
            for (std::size_t i = 0; i < output.left.size(); ++i) {
                output.interleaved[2 * i] = output.left[i];
                output.interleaved[2 * i + 1] = output.right[i];
            }
            output.written = 0;
        }
        const std::size_t n = std::min(room, output.periodBytes - output.written);
        const auto* bytes = reinterpret_cast<const char*>(output.interleaved.data());
        if (Pulse().pa_stream_write(output.stream, bytes + output.written, n, nullptr, 0,
                            PA_SEEK_RELATIVE) < 0) {
            output.lost.store(true, std::memory_order_relaxed);
            return;
        }
        output.written += n;
    }
}

// The audio thread (the loop's).
void OnWritable(pa_stream*, std::size_t, void* output) {
    Fill(*static_cast<PulseOutput*>(output));
}

// The loop's thread. A connection that failed or ended is lost for good.
void OnContextState(pa_context* context, void* data) {
    auto& output = *static_cast<PulseOutput*>(data);
    const pa_context_state_t state = Pulse().pa_context_get_state(context);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        output.lost.store(true, std::memory_order_relaxed);
    Pulse().pa_threaded_mainloop_signal(output.loop, 0);
}

// The loop's thread: a stream that failed or ended is lost; the waiting opener wakes.
void OnStreamState(pa_stream* stream, void* data) {
    auto& output = *static_cast<PulseOutput*>(data);
    const pa_stream_state_t state = Pulse().pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        output.lost.store(true, std::memory_order_relaxed);
    Pulse().pa_threaded_mainloop_signal(output.loop, 0);
}

// The loop's thread: the server did not answer in time; the waiting opener wakes.
void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
    auto& output = *static_cast<PulseOutput*>(data);
    output.timedOut = true;
    Pulse().pa_threaded_mainloop_signal(output.loop, 0);
}

// Loader thread, holding the loop's lock. Waits for the server's answers until `ready` holds,
// the connection is lost or the deadline passed.
template <typename Ready>
bool WaitFor(PulseOutput& output, Ready ready) {
    while (!ready()) {
        if (output.lost.load(std::memory_order_relaxed) || output.timedOut) return false;
        Pulse().pa_threaded_mainloop_wait(output.loop);
    }
    return true;
}

// The loop's thread. What the server says about its default sink.
void OnSinkInfo(pa_context*, const pa_sink_info* info, int end, void* data) {
    auto& output = *static_cast<PulseOutput*>(data);
    if (end == 0 && info != nullptr) output.sinkRate = static_cast<int>(info->sample_spec.rate);
    output.sinkAnswered = true;
    Pulse().pa_threaded_mainloop_signal(output.loop, 0);
}

// Loader thread, holding the loop's lock. Connects to the server, within a deadline that
// `deadline` holds until freed; false when the server refused or did not answer in time.
bool ConnectContext(PulseOutput& output, const char* name, int timeoutMs,
                    pa_time_event*& deadline) {
    pa_mainloop_api* api = Pulse().pa_threaded_mainloop_get_api(output.loop);
    output.context = Pulse().pa_context_new(api, name);
    if (output.context == nullptr) return false;
    Pulse().pa_context_set_state_callback(output.context, OnContextState, &output);
    deadline = Pulse().pa_context_rttime_new(
        output.context, Pulse().pa_rtclock_now() + static_cast<pa_usec_t>(timeoutMs) * 1000, OnDeadline,
        &output);
    return Pulse().pa_context_connect(output.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
           WaitFor(output,
                   [&] { return Pulse().pa_context_get_state(output.context) == PA_CONTEXT_READY; });
}

// Loader thread, holding the loop's lock. Connects and starts the stream; false when the server
// refused or did not answer in time.
bool Connect(PulseOutput& output, const char* name, int sampleRate, int timeoutMs) {
    pa_mainloop_api* api = Pulse().pa_threaded_mainloop_get_api(output.loop);
    pa_time_event* deadline = nullptr;
    bool connected = false;
    if (ConnectContext(output, name, timeoutMs, deadline)) {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sampleRate),
                                    2};
        output.stream = Pulse().pa_stream_new(output.context, name, &format, nullptr);
        if (output.stream != nullptr) {
            Pulse().pa_stream_set_state_callback(output.stream, OnStreamState, &output);
            Pulse().pa_stream_set_write_callback(output.stream, OnWritable, &output);
            pa_buffer_attr attributes{};
            attributes.maxlength = static_cast<std::uint32_t>(-1);
            // The whole latency, the server's part included.
            attributes.tlength = static_cast<std::uint32_t>(output.periodBytes);
            attributes.prebuf = 0;  // never stop to refill: play on through an underrun
            attributes.minreq = static_cast<std::uint32_t>(-1);
            attributes.fragsize = static_cast<std::uint32_t>(-1);
            const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                              PA_STREAM_ADJUST_LATENCY |
                                                              PA_STREAM_AUTO_TIMING_UPDATE);
            connected =
                Pulse().pa_stream_connect_playback(output.stream, nullptr, &attributes, flags, nullptr,
                                           nullptr) >= 0 &&
                WaitFor(output,
                        [&] { return Pulse().pa_stream_get_state(output.stream) == PA_STREAM_READY; });
        }
    }
    if (deadline != nullptr) api->time_free(deadline);
    return connected;
}

// Loader thread, holding the loop's lock (or before the loop runs). Leaves the server.
void Disconnect(PulseOutput& output) {
    output.stopping = true;
    if (output.stream != nullptr) {
        Pulse().pa_stream_set_write_callback(output.stream, nullptr, nullptr);
        Pulse().pa_stream_set_state_callback(output.stream, nullptr, nullptr);
        Pulse().pa_stream_disconnect(output.stream);
        Pulse().pa_stream_unref(output.stream);
        output.stream = nullptr;
    }
    if (output.context != nullptr) {
        Pulse().pa_context_set_state_callback(output.context, nullptr, nullptr);
        Pulse().pa_context_disconnect(output.context);
        Pulse().pa_context_unref(output.context);
        output.context = nullptr;
    }
}

// Loader thread. A new output with its loop running, or null.
std::unique_ptr<PulseOutput> NewOutput() {
    if (LoadPulseLibrary() == nullptr) return nullptr;
    auto output = std::unique_ptr<PulseOutput>(new (std::nothrow) PulseOutput);
    if (!output) return nullptr;
    output->loop = Pulse().pa_threaded_mainloop_new();
    if (output->loop == nullptr) return nullptr;
    Pulse().pa_threaded_mainloop_set_name(output->loop, "Sorvanta audio");
    if (Pulse().pa_threaded_mainloop_start(output->loop) < 0) {
        Pulse().pa_threaded_mainloop_free(output->loop);
        return nullptr;
    }
    return output;
}

// Loader thread. Stops the loop's thread and frees everything.
void Free(PulseOutput* output) {
    Pulse().pa_threaded_mainloop_lock(output->loop);
    Disconnect(*output);
    Pulse().pa_threaded_mainloop_unlock(output->loop);
    Pulse().pa_threaded_mainloop_stop(output->loop);
    Pulse().pa_threaded_mainloop_free(output->loop);
    delete output;
}

}  // namespace

int PulseDefaultSinkRate(const char* name, int timeoutMs) {
    std::unique_ptr<PulseOutput> probe = NewOutput();
    if (!probe) return 0;
    Pulse().pa_threaded_mainloop_lock(probe->loop);
    pa_time_event* deadline = nullptr;
    if (ConnectContext(*probe, name, timeoutMs, deadline)) {
        pa_operation* asked = Pulse().pa_context_get_sink_info_by_name(probe->context, "@DEFAULT_SINK@",
                                                               OnSinkInfo, probe.get());
        if (asked != nullptr) {
            WaitFor(*probe, [&] { return probe->sinkAnswered; });
            if (!probe->sinkAnswered) Pulse().pa_operation_cancel(asked);
            Pulse().pa_operation_unref(asked);
        }
    }
    if (deadline != nullptr) Pulse().pa_threaded_mainloop_get_api(probe->loop)->time_free(deadline);
    const int rate = probe->sinkRate;
    Pulse().pa_threaded_mainloop_unlock(probe->loop);
    Free(probe.release());
    return rate;
}

PulseOutput* OpenPulseOutput(const char* name, int sampleRate, int periodFrames, PulseRender render,
                             void* context, int timeoutMs) {
    std::unique_ptr<PulseOutput> output = NewOutput();
    if (!output) return nullptr;
    output->render = render;
    output->renderContext = context;
    output->periodFrames = periodFrames;
    output->sampleRate = sampleRate;
    output->periodBytes = static_cast<std::size_t>(periodFrames) * 2 * sizeof(float);
    output->written = output->periodBytes;
    const auto frames = static_cast<std::size_t>(periodFrames);
    try {
        output->left.resize(frames);
        output->right.resize(frames);
        output->interleaved.resize(2 * frames);
    } catch (const std::bad_alloc&) {
        Free(output.release());
        return nullptr;
    }
    Pulse().pa_threaded_mainloop_lock(output->loop);
    const bool connected = Connect(*output, name, sampleRate, timeoutMs);
    Pulse().pa_threaded_mainloop_unlock(output->loop);
    if (!connected) {
        Free(output.release());
        return nullptr;
    }
    return output.release();
}

bool PulseOutputLost(const PulseOutput* output) {
    return output->lost.load(std::memory_order_relaxed);
}

void ClosePulseOutput(PulseOutput* output) {
    if (output == nullptr) return;
    Free(output);
}
