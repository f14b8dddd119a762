#include "audio/pulse_output.h"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/monotonic_clock.h"

struct PulseOutput {
    pa_simple* stream = nullptr;
    PulseRender render = nullptr;
    void* context = nullptr;
    int periodFrames = 0;
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> interleaved;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

namespace {

// The output's audio thread. Ends when asked or when the server goes away (the write fails).
void RunOutput(PulseOutput& output) {
    const auto frames = static_cast<std::size_t>(output.periodFrames);
    while (!output.stopping.load(std::memory_order_relaxed)) {
        std::fill(output.left.begin(), output.left.end(), 0.0f);
        std::fill(output.right.begin(), output.right.end(), 0.0f);
        output.render(output.context, MonotonicNowNs(), output.periodFrames, output.left.data(),
                      output.right.data());
        for (std::size_t i = 0; i < frames; ++i) {
            output.interleaved[2 * i] = output.left[i];
            output.interleaved[2 * i + 1] = output.right[i];
        }
        int error = 0;
        if (pa_simple_write(output.stream, output.interleaved.data(),
                            output.interleaved.size() * sizeof(float), &error) < 0) {
            return;
        }
    }
}

}  // namespace

PulseOutput* OpenPulseOutput(const char* name, int sampleRate, int periodFrames, PulseRender render,
                             void* context) {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sampleRate), 2};
    const auto periodBytes = static_cast<std::uint32_t>(periodFrames * 2 * sizeof(float));
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = periodBytes;  // the whole latency, server's part included
    attributes.prebuf = 0;             // never stop to refill: play on through an underrun
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, name, PA_STREAM_PLAYBACK, nullptr, name, &format,
                                      nullptr, &attributes, &error);
    if (stream == nullptr) return nullptr;
    auto output = std::unique_ptr<PulseOutput>(new (std::nothrow) PulseOutput);
    if (!output) {
        pa_simple_free(stream);
        return nullptr;
    }
    output->stream = stream;
    output->render = render;
    output->context = context;
    output->periodFrames = periodFrames;
    const auto frames = static_cast<std::size_t>(periodFrames);
    try {
        output->left.resize(frames);
        output->right.resize(frames);
        output->interleaved.resize(2 * frames);
        output->thread = std::thread(RunOutput, std::ref(*output));
    } catch (const std::bad_alloc&) {
        pa_simple_free(stream);
        return nullptr;
    } catch (const std::system_error&) {
        pa_simple_free(stream);
        return nullptr;
    }
    return output.release();
}

void ClosePulseOutput(PulseOutput* output) {
    if (output == nullptr) return;
    output->stopping.store(true, std::memory_order_relaxed);
    output->thread.join();
    pa_simple_free(output->stream);
    delete output;
}
