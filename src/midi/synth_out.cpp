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
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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
// How often the loader looks at the output, and how long a driver of FluidSynth's may go without
// calling before it counts as gone (its server went away: it says so to nobody).
constexpr auto kWatchEvery = std::chrono::milliseconds(50);
constexpr auto kDriverSilentAfter = std::chrono::milliseconds(500);
// How long after a failed attempt the loader tries to open an output again.
constexpr auto kRetryEvery = std::chrono::seconds(1);

std::atomic<bool> g_loaderStuck{false};

enum class Output { None, Pulse, Alsa, Jack };

const char* OutputName(Output output) {
    switch (output) {
        case Output::Pulse:
            return "PulseAudio";
        case Output::Alsa:
            return "ALSA";
        case Output::Jack:
            return "JACK";
        case Output::None:
            break;
    }
    return "none";
}

struct SynthCore;

// What a driver of FluidSynth's calls back with. A driver whose JACK server went away is let go
// without being deleted (see OutputLost): should its server come back to it, its calls find
// `current` false and play nothing.
struct DriverTicket {
    SynthCore* core = nullptr;
    std::atomic<bool> current{true};
};

// JACK drivers let go when their server went away (see CloseAudioOutput), with their tickets:
// nothing may free them, so they are kept where the process can still reach them (a leak
// checker then counts them as held, which they are).
// Never destroyed: the list stays reachable to the end.
std::mutex g_abandonedMutex;
auto* const g_abandoned = new std::vector<std::pair<fluid_audio_driver_t*, DriverTicket*>>;

// What the loader thread, the audio thread and the senders share. Owned jointly by the back end
// and the loader thread, so a loader left behind in a stuck server still has it.
struct SynthCore {
    // Written by the loader thread before `ready` is set, read by others only after.
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    // The loader's: the output open now, if any.
    Output output = Output::None;
    PulseOutput* pulse = nullptr;            // the desktop's sound service, through our stream
    fluid_audio_driver_t* driver = nullptr;  // else the synthesizer's own driver
    DriverTicket* ticket = nullptr;          // the driver's
    std::uint64_t callbacksSeen = 0;         // the driver's count at the last look ...
    std::chrono::steady_clock::time_point callbacksMovedAt;  // ... and when it last moved
    bool fontLoaded = false;
    int sampleRate = kSynthSampleRate;  // the synthesizer's, fixed once the SoundFont is in
    AudioPath path;  // the audio thread's; its queue's producer is whoever holds the service lock
    SampleClock* clock = nullptr;  // set before the loader starts; published by the audio thread
    ResidentPrograms resident{};

    std::atomic<bool> ready{false};
    // No output plays: new strikes are dropped at once, so none sounds late once one is back.
    std::atomic<bool> silent{true};
    std::mutex mutex;  // guards everything below and the switch to ready
    std::condition_variable changed;
    bool settled = false;  // the first output came up, or its failure was reported
    std::atomic<SoundProblem> problem{SoundProblem::None};  // why it is silent
    bool closing = false;
    bool closed = false;  // the loader has let go of the synthesizer
    int pendingPrograms[16];
};

// The audio thread: the audio path's two hooks into the synthesizer, this one and RenderBlock.
void ApplyMessage(void* core, const TimedMessage& message) {
    ApplyOnSynth(static_cast<SynthCore*>(core)->synth, message);
}

void RenderBlock(void* core, int frames, float* left, float* right) {
    RenderSynth(static_cast<SynthCore*>(core)->synth, frames, left, right);
}

// The audio thread. The driver hands over zeroed buffers; the path renders, places the messages
// on their blocks and limits.
int AudioCallback(void* data, int len, int, float*[], int nout, float* out[]) {
    auto& ticket = *static_cast<DriverTicket*>(data);
    if (nout < 2 || !ticket.current.load(std::memory_order_relaxed)) return FLUID_OK;
    AudioPathCallback(ticket.core->path, MonotonicNowNs(), len, out[0], out[1]);
    return FLUID_OK;
}

// The output's audio thread: one block of our PulseAudio stream, through the audio path.
void PulseCallback(void* data, std::int64_t nowNs, int frames, float* left, float* right) {
    AudioPathCallback(static_cast<SynthCore*>(data)->path, nowNs, frames, left, right);
}

bool RemakeSynthAt(SynthCore& core, int sampleRate);

// Loader thread. The desktop's sound service first (PipeWire serves PulseAudio clients), on a
// stream of our own that keeps time through an underrun; then the sound card directly, then
// JACK, but only a server that already runs: FluidSynth's JACK driver would otherwise start one.
// The synthesizer takes a JACK server's rate while it can (FluidSynth's driver would change it
// behind the audio path's back); once the SoundFont is in, a server at another rate is passed by.
bool OpenAudioOutput(SynthCore& core) {
    if (core.synth == nullptr) return false;  // it could not be made again at another rate
    QuietSoundLibraries();
    core.path.clock.relockAfterStall = false;  // the stream keeps time through a stall
    core.pulse =
        OpenPulseOutput("Sorvanta", core.sampleRate, kSynthPeriodFrames, PulseCallback, &core);
    if (core.pulse) {
        core.output = Output::Pulse;
        return true;
    }
    core.path.clock.relockAfterStall = true;
    for (const Output output : {Output::Alsa, Output::Jack}) {
        if (output == Output::Jack) {
            const int jackRate = JackServerRate();
            if (jackRate == 0) continue;
            if (jackRate != core.sampleRate && (core.fontLoaded || !RemakeSynthAt(core, jackRate)))
                continue;
        }
        Fluid().fluid_settings_setstr(core.settings, "audio.driver",
                              output == Output::Alsa ? "alsa" : "jack");
        core.callbacksSeen = core.path.callbacks.load(std::memory_order_relaxed);
        core.callbacksMovedAt = std::chrono::steady_clock::now();
        core.ticket = new (std::nothrow) DriverTicket;
        if (core.ticket == nullptr) return false;
        core.ticket->core = &core;
        core.driver = Fluid().new_fluid_audio_driver2(core.settings, AudioCallback, core.ticket);
        if (core.driver) {
            core.output = output;
            return true;
        }
        delete core.ticket;
        core.ticket = nullptr;
    }
    return false;
}

// Loader thread. Stops the audio; the synthesizer stays. A JACK driver whose server went away
// is let go instead of deleted: deleting it closes its JACK client, which the JACK library may
// already have freed (it frees every client of a server gone at the next opening of one, the
// MIDI port's for instance), and the program would crash.
void CloseAudioOutput(SynthCore& core, bool serverGone = false) {
    if (core.pulse) ClosePulseOutput(core.pulse);
    if (core.driver && core.output == Output::Jack && serverGone) {
        core.ticket->current.store(false, std::memory_order_relaxed);
        std::lock_guard lock(g_abandonedMutex);
        try {
            g_abandoned->emplace_back(core.driver, core.ticket);
        } catch (const std::bad_alloc&) {
            // Out of memory: they stay unreachable, which costs nothing but a leak checker's word.
        }
    } else if (core.driver) {
        Fluid().delete_fluid_audio_driver(core.driver);
        delete core.ticket;
    }
    if (core.clock) UnpublishSampleClock(*core.clock);  // no sample clock any more to follow
    core.pulse = nullptr;
    core.driver = nullptr;
    core.ticket = nullptr;
    core.output = Output::None;
}

// Loader thread. Stops the audio before the synthesizer goes.
void Teardown(SynthCore& core) {
    CloseAudioOutput(core);
    if (core.synth) Fluid().delete_fluid_synth(core.synth);
    if (core.settings) Fluid().delete_fluid_settings(core.settings);
    core.synth = nullptr;
    core.settings = nullptr;
}

// Loader thread. True when the open output no longer plays: our stream's server went away, or
// a driver of FluidSynth's stopped calling.
bool OutputGone(SynthCore& core) {
    if (core.pulse) return PulseOutputLost(core.pulse);
    const std::uint64_t callbacks = core.path.callbacks.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (callbacks != core.callbacksSeen) {
        core.callbacksSeen = callbacks;
        core.callbacksMovedAt = now;
        return false;
    }
    return now - core.callbacksMovedAt > kDriverSilentAfter;
}

// Loader thread. Reports the first output's failure with one line, unless the deadline did.
void GiveUp(SynthCore& core, SoundProblem problem, const char* line) {
    std::lock_guard lock(core.mutex);
    if (core.settled) return;
    std::fputs(line, stderr);
    core.problem.store(problem);
    core.settled = true;
    core.changed.notify_all();
}

// Loader thread. Loads the SoundFont and hands over the programs sent meanwhile; false when it
// cannot be read (the synthesizer then stays silent for good).
bool LoadSoundFont(SynthCore& core, const std::string& font) {
    const bool room = RoomToReadSoundFont(font);
    if (!room || Fluid().fluid_synth_sfload(core.synth, font.c_str(), 1) == FLUID_FAILED) {
        std::fprintf(stderr,
                     "Sorvanta: the SoundFont %s cannot be read%s, so the built-in synthesizer "
                     "is silent%s.\n",
                     font.c_str(), room ? "" : " in the memory left",
                     room ? "; reinstall fluid-soundfont-gm" : "");
        core.problem.store(SoundProblem::SoundFontUnreadable);
        return false;
    }
    std::lock_guard lock(core.mutex);
    for (int channel = 0; channel < 16; ++channel) {
        if (core.pendingPrograms[channel] == kNoProgram) continue;
        MakeProgramResident(core.synth, core.resident, channel, core.pendingPrograms[channel]);
        Fluid().fluid_synth_program_change(core.synth, channel, core.pendingPrograms[channel]);
    }
    core.fontLoaded = true;
    core.ready.store(true, std::memory_order_release);
    core.changed.notify_all();
    return true;
}

// Loader thread. An output is open (the first, or one after a loss): it plays from here on.
// False when the SoundFont cannot be read.
bool OutputOpened(SynthCore& core, const std::string& font) {
    {
        std::lock_guard lock(core.mutex);
        core.settled = true;
        core.changed.notify_all();
    }
    if (!core.fontLoaded && !LoadSoundFont(core, font)) return false;
    core.silent.store(false, std::memory_order_relaxed);
    core.problem.store(SoundProblem::None);
    return true;
}

// Loader thread. The output went away: silent at once, with one line, the loop's time kept by
// the timer on CLOCK_MONOTONIC until another output publishes its sample clock.
void OutputLost(SynthCore& core) {
    const Output lost = core.output;
    core.silent.store(true, std::memory_order_relaxed);
    core.problem.store(SoundProblem::OutputLost);
    std::fprintf(stderr,
                 "Sorvanta: the audio output (%s) went away, so the built-in synthesizer is "
                 "silent; it is opened again as soon as a sound server answers.\n",
                 OutputName(lost));
    CloseAudioOutput(core, /*serverGone=*/true);
    AudioPathResume(core.path);
}

// Loader thread. The synthesizer itself at `sampleRate`; false (with the reason given) when it
// cannot be made.
bool MakeSynth(SynthCore& core, int sampleRate) {
    core.sampleRate = sampleRate;
    core.settings = NewSynthSettings(sampleRate);
    core.synth = core.settings ? Fluid().new_fluid_synth(core.settings) : nullptr;
    if (core.synth == nullptr) {
        GiveUp(core, SoundProblem::NoSynthesizer,
               "Sorvanta: the built-in synthesizer could not be created, so it is silent; "
               "reinstall libfluidsynth3.\n");
        return false;
    }
    InitResidentPrograms(core.synth, core.resident);
    AudioPathInit(core.path, SynthSink{ApplyMessage, RenderBlock, &core}, sampleRate,
                  kSynthLatencyNs, core.clock);
    return true;
}

// Loader thread, with no output open. Until the SoundFont is in (it loads once an output
// opens), the synthesizer is made again at the rate of the sound server's sink when that
// differs, so that nothing resamples its sound (a server that answers says it at once; one that
// does not is left to the output's own deadline). False when it cannot be made.
bool FollowSinkRate(SynthCore& core) {
    if (core.fontLoaded) return true;
    const int sinkRate = PulseDefaultSinkRate("Sorvanta");
    if (sinkRate <= 0 || sinkRate == core.sampleRate) return true;
    return RemakeSynthAt(core, sinkRate);
}

// Loader thread, with no output open and the SoundFont not yet in. The synthesizer made anew at
// `sampleRate`; false when it cannot be made.
bool RemakeSynthAt(SynthCore& core, int sampleRate) {
    Fluid().delete_fluid_synth(core.synth);
    Fluid().delete_fluid_settings(core.settings);
    core.synth = nullptr;
    core.settings = nullptr;
    return MakeSynth(core, sampleRate);
}

// Loader thread. Keeps an output open until closing: watches the open one, and tries the outputs
// again, at once after a loss and then every second, while none is open. The audio device
// comes first, so that without one the SoundFont is not read.
void KeepOutputOpen(SynthCore& core, const std::string& font) {
    if (!FollowSinkRate(core)) return;
    bool working = OpenAudioOutput(core);
    if (working) {
        working = OutputOpened(core, font);
    } else {
        GiveUp(core, SoundProblem::NoAudioOutput,
               "Sorvanta: no audio output (PulseAudio, ALSA and JACK all failed), so the "
               "built-in synthesizer is silent; start PulseAudio or PipeWire.\n");
        working = true;
    }
    auto nextTry = std::chrono::steady_clock::now() + kRetryEvery;
    std::unique_lock lock(core.mutex);
    while (working && !core.closing) {
        core.changed.wait_for(lock, kWatchEvery, [&] { return core.closing; });
        if (core.closing) break;
        lock.unlock();
        const auto now = std::chrono::steady_clock::now();
        if (core.output != Output::None && OutputGone(core)) {
            OutputLost(core);
            nextTry = now;
        }
        if (core.output == Output::None && now >= nextTry) {
            if (!FollowSinkRate(core)) break;
            if (OpenAudioOutput(core)) {
                working = OutputOpened(core, font);
            } else {
                nextTry = std::chrono::steady_clock::now() + kRetryEvery;
            }
        }
        lock.lock();
    }
}

// Loader thread: makes the synthesizer, keeps it playing until closing, then lets go of it.
void RunLoader(std::shared_ptr<SynthCore> core, std::string font) {
    if (MakeSynth(*core, kSynthSampleRate)) KeepOutputOpen(*core, font);
    std::unique_lock lock(core->mutex);
    core->changed.wait(lock, [&] { return core->closing; });
    lock.unlock();
    Teardown(*core);
    lock.lock();
    core->closed = true;
    core->changed.notify_all();
}

// Watch thread. Counts the synthesizer absent when the first audio output has not come up by
// the deadline (a sound server that accepts and never answers); the SoundFont may take longer.
void RunWatch(std::shared_ptr<SynthCore> core) {
    std::unique_lock lock(core->mutex);
    const bool settled = core->changed.wait_for(
        lock, kComeUpDeadline, [&] { return core->settled || core->closing; });
    if (settled) return;
    core->settled = true;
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
        const TimedMessage message{dueNs, MessageKind::Short, status, data1, data2};
        if (IsStrike(message) && core_->silent.load(std::memory_order_relaxed)) return;
        QueuePush(core_->path.queue, message);
    }

    // Any thread (under the service lock). As SendAt, onto the queue the next callback empties
    // first.
    void SendAtOnce(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                    std::int64_t arrivedNs) override {
        if (!Ready(status, data1)) return;
        const TimedMessage message{arrivedNs, MessageKind::Short, status, data1, data2};
        if (IsStrike(message) && core_->silent.load(std::memory_order_relaxed)) return;
        QueuePush(core_->path.atOnce, message);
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
