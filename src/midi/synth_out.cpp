// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, playing through the desktop's
// audio service.
#include "midi/synth_out.h"

#include <fluidsynth.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "audio/audio_path.h"
#include "audio/monotonic_clock.h"
#include "audio/pulse_output.h"
#include "midi/fluid_library.h"
#include "midi/synth_out_devices.h"
#include "midi/synth_out_resident.h"
#include "midi/synth_out_settings.h"

namespace {

constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/soundfonts/default.sf2",
};

constexpr int kNoProgram = -1;

// The audio driver must be up within this; a sound server that has not answered by then counts
// as absent.
constexpr auto kComeUpDeadline = std::chrono::seconds(2);
// How long closing waits for a loader stuck in a sound server before leaving it behind.
constexpr auto kCloseDeadline = std::chrono::milliseconds(1000);

std::atomic<bool> g_loaderStuck{false};

enum class LoadState { Loading, Ready, Absent };

// What the loader thread, the audio thread and the senders share. Owned jointly by the back end
// and the loader thread, so a loader left behind in a stuck server still has it.
struct SynthCore {
    // Written by the loader thread before `ready` is set, read by others only after.
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    PulseOutput* pulse = nullptr;            // the desktop's sound service, through our stream
    fluid_audio_driver_t* driver = nullptr;  // else the synthesizer's own driver
    AudioPath path;  // the audio thread's; its queue's producer is whoever holds the service lock
    SampleClock* clock = nullptr;  // set before the loader starts; published by the audio thread
    ResidentPrograms resident{};

    std::atomic<bool> ready{false};
    std::mutex mutex;  // guards everything below and the switch to ready
    std::condition_variable changed;
    LoadState state = LoadState::Loading;
    std::atomic<SoundProblem> problem{SoundProblem::None};  // why it is Absent
    bool driverUp = false;  // the audio output answered; the SoundFont may still be loading
    bool closing = false;
    bool closed = false;  // the loader has let go of the synthesizer
    int pendingPrograms[16];
};

// The audio thread.
void ApplyMessage(void* core, const TimedMessage& message) {
    ApplyOnSynth(static_cast<SynthCore*>(core)->synth, message);
}

// The audio thread.
void RenderBlock(void* core, int frames, float* left, float* right) {
    RenderSynth(static_cast<SynthCore*>(core)->synth, frames, left, right);
}

// The audio thread. The driver hands over zeroed buffers; the path renders, places the messages
// on their blocks and limits.
int AudioCallback(void* data, int len, int, float*[], int nout, float* out[]) {
    auto& core = *static_cast<SynthCore*>(data);
    if (nout < 2) return FLUID_OK;
    AudioPathCallback(core.path, MonotonicNowNs(), len, out[0], out[1]);
    return FLUID_OK;
}

// The output's audio thread.
void PulseCallback(void* data, std::int64_t nowNs, int frames, float* left, float* right) {
    AudioPathCallback(static_cast<SynthCore*>(data)->path, nowNs, frames, left, right);
}

// Loader thread. The desktop's sound service first (PipeWire serves PulseAudio clients), on a
// stream of our own that keeps time through an underrun; then the sound card directly, then
// JACK, but only a server that already runs: FluidSynth's JACK driver would otherwise start one.
bool OpenAudioOutput(SynthCore& core) {
    QuietSoundLibraries();
    core.path.clock.relockAfterStall = false;  // the stream keeps time through a stall
    core.pulse =
        OpenPulseOutput("Sorvanta", kSynthSampleRate, kSynthPeriodFrames, PulseCallback, &core);
    if (core.pulse) return true;
    core.path.clock.relockAfterStall = true;
    for (const char* driver : {"alsa", "jack"}) {
        if (driver == std::string_view("jack") && !JackServerRunning()) continue;
        Fluid().fluid_settings_setstr(core.settings, "audio.driver", driver);
        core.driver = Fluid().new_fluid_audio_driver2(core.settings, AudioCallback, &core);
        if (core.driver) return true;
    }
    return false;
}

// Loader thread. Stops the audio before the synthesizer goes.
void Teardown(SynthCore& core) {
    if (core.pulse) ClosePulseOutput(core.pulse);
    if (core.driver) Fluid().delete_fluid_audio_driver(core.driver);
    if (core.clock) UnpublishSampleClock(*core.clock);  // no sample clock any more to follow
    if (core.synth) Fluid().delete_fluid_synth(core.synth);
    if (core.settings) Fluid().delete_fluid_settings(core.settings);
    core.pulse = nullptr;
    core.driver = nullptr;
    core.synth = nullptr;
    core.settings = nullptr;
}

// Loader thread. False when the deadline passed meanwhile (the synthesizer then stays silent).
bool StillWanted(SynthCore& core) {
    std::lock_guard lock(core.mutex);
    return core.state == LoadState::Loading && !core.closing;
}

// Loader thread. Marks the synthesizer absent, with one line, unless the deadline did first.
void GiveUp(SynthCore& core, SoundProblem problem, const char* line) {
    std::lock_guard lock(core.mutex);
    if (core.state != LoadState::Loading) return;
    std::fputs(line, stderr);
    core.problem.store(problem);
    core.state = LoadState::Absent;
    core.changed.notify_all();
}

// Loader thread. The audio device first, so that without one the SoundFont is not read.
void Load(SynthCore& core, const std::string& font) {
    core.settings = NewSynthSettings();
    core.synth = core.settings ? Fluid().new_fluid_synth(core.settings) : nullptr;
    if (core.synth == nullptr) {
        GiveUp(core, SoundProblem::NoSynthesizer,
               "Sorvanta: the built-in synthesizer could not be created, so it is silent; "
               "reinstall libfluidsynth3.\n");
        return;
    }
    InitResidentPrograms(core.synth, core.resident);
    AudioPathInit(core.path, SynthSink{ApplyMessage, RenderBlock, &core}, kSynthSampleRate,
                  kSynthLatencyNs, core.clock);
    if (!OpenAudioOutput(core)) {
        GiveUp(core, SoundProblem::NoAudioOutput,
               "Sorvanta: no audio output (PulseAudio, ALSA and JACK all failed), so the "
               "built-in synthesizer is silent; start PulseAudio or PipeWire.\n");
        return;
    }
    if (!StillWanted(core)) return;
    {
        std::lock_guard lock(core.mutex);
        core.driverUp = true;
        core.changed.notify_all();
    }
    if (Fluid().fluid_synth_sfload(core.synth, font.c_str(), 1) == FLUID_FAILED) {
        std::fprintf(stderr,
                     "Sorvanta: the SoundFont %s cannot be read, so the built-in synthesizer "
                     "is silent; reinstall fluid-soundfont-gm.\n",
                     font.c_str());
        std::lock_guard lock(core.mutex);
        core.state = LoadState::Absent;
        core.problem.store(SoundProblem::SoundFontUnreadable);
        core.changed.notify_all();
        return;
    }
    std::lock_guard lock(core.mutex);
    if (core.state != LoadState::Loading || core.closing) return;
    for (int channel = 0; channel < 16; ++channel) {
        if (core.pendingPrograms[channel] == kNoProgram) continue;
        MakeProgramResident(core.synth, core.resident, channel, core.pendingPrograms[channel]);
        Fluid().fluid_synth_program_change(core.synth, channel, core.pendingPrograms[channel]);
    }
    core.state = LoadState::Ready;
    core.ready.store(true, std::memory_order_release);
    core.changed.notify_all();
}

// Loader thread: loads, then holds the synthesizer until closing, then lets go of it.
void RunLoader(std::shared_ptr<SynthCore> core, std::string font) {
    Load(*core, font);
    std::unique_lock lock(core->mutex);
    core->changed.wait(lock, [&] { return core->closing; });
    lock.unlock();
    Teardown(*core);
    lock.lock();
    core->closed = true;
    core->changed.notify_all();
}

// Watch thread. Counts the synthesizer absent when the audio output has not come up by the
// deadline (a sound server that accepts and never answers); the SoundFont may take longer.
void RunWatch(std::shared_ptr<SynthCore> core) {
    std::unique_lock lock(core->mutex);
    const bool settled = core->changed.wait_for(lock, kComeUpDeadline, [&] {
        return core->driverUp || core->state != LoadState::Loading || core->closing;
    });
    if (settled) return;
    core->state = LoadState::Absent;
    core->problem.store(SoundProblem::AudioOutputSilent);
    std::fputs(
        "Sorvanta: the audio output did not answer within 2 s, so the built-in synthesizer is "
        "silent; restart PulseAudio or PipeWire.\n",
        stderr);
    core->changed.notify_all();
}

class SynthBackend final : public MidiBackend {
  public:
    // Window thread. Returns at once; the loader thread does the slow part.
    SynthBackend(std::string font, SampleClock* clock) : core_(std::make_shared<SynthCore>()) {
        for (int& program : core_->pendingPrograms) program = kNoProgram;
        core_->clock = clock;
        loader_ = std::thread(RunLoader, core_, std::move(font));
        watch_ = std::thread(RunWatch, core_);
    }

    // Window thread. Lets the loader close the synthesizer and waits a bounded time for it; a
    // loader stuck in a sound server is left behind (SynthLoaderStuck says so).
    ~SynthBackend() override {
        std::unique_lock lock(core_->mutex);
        core_->closing = true;
        core_->changed.notify_all();
        const bool closed =
            core_->changed.wait_for(lock, kCloseDeadline, [&] { return core_->closed; });
        lock.unlock();
        watch_.join();
        if (closed) {
            loader_.join();
        } else {
            g_loaderStuck.store(true);
            loader_.detach();
        }
    }
    SynthBackend(const SynthBackend&) = delete;
    SynthBackend& operator=(const SynthBackend&) = delete;

    // Any thread (under the service lock).
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        SendAt(status, data1, data2, MonotonicNowNs());
    }

    // Any thread (under the service lock). Placed on the block of its due time plus the
    // scheduling latency.
    void SendAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                std::int64_t dueNs) override {
        if (!Ready(status, data1)) return;
        QueuePush(core_->path.queue, TimedMessage{dueNs, MessageKind::Short, status, data1, data2});
    }

    // Any thread (under the service lock). As SendAt, onto the queue the next callback empties
    // first.
    void SendAtOnce(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                    std::int64_t arrivedNs) override {
        if (!Ready(status, data1)) return;
        QueuePush(core_->path.atOnce,
                  TimedMessage{arrivedNs, MessageKind::Short, status, data1, data2});
    }

    // Any thread (under the service lock). All sounds off, in order with the notes; the
    // programs stay.
    SoundProblem Problem() const override { return core_->problem.load(); }
    bool SoundsPlayAlongProgram() const override { return true; }

    void SilenceAll() override {
        if (!core_->ready.load(std::memory_order_acquire)) return;
        QueuePush(core_->path.queue, TimedMessage{MonotonicNowNs(), MessageKind::Reset});
    }

  private:
    // Any thread (under the service lock). Until the SoundFont is in, keeps the latest program
    // of each channel for later and says no. A program change first loads the program's
    // samples here, so the audio thread's switch reads nothing from disk.
    bool Ready(std::uint8_t status, std::uint8_t data1) {
        if (!core_->ready.load(std::memory_order_acquire)) {
            std::lock_guard lock(core_->mutex);
            if (!core_->ready.load(std::memory_order_relaxed)) {
                if ((status & 0xF0) == 0xC0) core_->pendingPrograms[status & 0x0F] = data1;
                return false;
            }
        }
        if ((status & 0xF0) == 0xC0) {
            MakeProgramResident(core_->synth, core_->resident, status & 0x0F, data1);
        }
        return true;
    }

    std::shared_ptr<SynthCore> core_;
    std::thread loader_;
    std::thread watch_;
};

}  // namespace

std::string FindGeneralMidiSoundFont() {
    for (const char* path : kSoundFonts) {
        if (access(path, R_OK) == 0) return path;
    }
    return {};
}

bool SynthLoaderStuck() {
    return g_loaderStuck.load();
}

std::unique_ptr<MidiBackend> MakeSynthBackend(SoundProblem* problem, SampleClock* clock) {
    std::string font = FindGeneralMidiSoundFont();
    if (font.empty()) {
        if (problem) *problem = SoundProblem::NoSoundFont;
        std::fputs(
            "Sorvanta: no General MIDI SoundFont found, so the built-in synthesizer is "
            "silent; install fluid-soundfont-gm.\n",
            stderr);
        return nullptr;
    }
    try {
        return std::make_unique<SynthBackend>(std::move(font), clock);
    } catch (const std::system_error&) {
        if (problem) *problem = SoundProblem::NoSynthesizer;
        std::fputs("Sorvanta: no thread for the built-in synthesizer, so it is silent.\n", stderr);
        return nullptr;
    }
}
