// The built-in synthesizer: FluidSynth with a General MIDI SoundFont, playing through the desktop's
// audio service.
#include "midi/synth_out.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "midi/synth_out_devices.h"
#include "midi/synth_out_settings.h"

namespace {

constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/soundfonts/default.sf2",
};

constexpr int kNoProgram = -1;

// Loader thread. The desktop's sound service first (PipeWire serves PulseAudio clients), then
// the sound card directly, then JACK, but only a server that already runs: FluidSynth's JACK
// driver would otherwise start one.
fluid_audio_driver_t* OpenAudioDriver(fluid_settings_t* settings, fluid_synth_t* synth) {
    QuietSoundLibraries();
    for (const char* driver : {"pulseaudio", "alsa", "jack"}) {
        if (driver == std::string_view("jack") && !JackServerRunning()) continue;
        fluid_settings_setstr(settings, "audio.driver", driver);
        if (fluid_audio_driver_t* opened = new_fluid_audio_driver(settings, synth)) return opened;
    }
    return nullptr;
}

class SynthBackend final : public MidiBackend {
  public:
    // Window thread. Returns at once; the loader thread does the slow part.
    explicit SynthBackend(std::string font) {
        for (int& program : pendingPrograms_) program = kNoProgram;
        loader_ = std::thread([this, font = std::move(font)] { Load(font); });
    }

    // Window thread. Waits for a load still running, then stops the audio before the synthesizer.
    ~SynthBackend() override {
        loader_.join();
        if (driver_) delete_fluid_audio_driver(driver_);
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }
    SynthBackend(const SynthBackend&) = delete;
    SynthBackend& operator=(const SynthBackend&) = delete;

    // Any thread (under the service lock). Until the SoundFont is in, the latest program of each
    // channel is kept for later and notes are dropped.
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        if (ready_.load(std::memory_order_acquire)) {
            PlayOnSynth(synth_, status, data1, data2);
            return;
        }
        std::lock_guard lock(pendingMutex_);
        if (ready_.load(std::memory_order_relaxed)) {
            PlayOnSynth(synth_, status, data1, data2);
        } else if ((status & 0xF0) == 0xC0) {
            pendingPrograms_[status & 0x0F] = data1;
        }
    }

    // Any thread (under the service lock). All sounds off keeps the programs; a system reset
    // would not.
    void SilenceAll() override {
        if (ready_.load(std::memory_order_acquire)) fluid_synth_all_sounds_off(synth_, -1);
    }

  private:
    // Loader thread. The audio device first, so that without one the SoundFont is not read.
    void Load(const std::string& font) {
        settings_ = NewSynthSettings();
        synth_ = settings_ ? new_fluid_synth(settings_) : nullptr;
        if (synth_ == nullptr) {
            std::fputs(
                "Sorvanta: the built-in synthesizer could not be created, so it is silent; "
                "reinstall libfluidsynth3.\n",
                stderr);
            return;
        }
        driver_ = OpenAudioDriver(settings_, synth_);
        if (driver_ == nullptr) {
            std::fputs(
                "Sorvanta: no audio output (PulseAudio, ALSA and JACK all failed), so the "
                "built-in synthesizer is silent; start PulseAudio or PipeWire.\n",
                stderr);
            return;
        }
        if (fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) {
            std::fprintf(stderr,
                         "Sorvanta: the SoundFont %s cannot be read, so the built-in synthesizer "
                         "is silent; reinstall fluid-soundfont-gm.\n",
                         font.c_str());
            return;
        }
        std::lock_guard lock(pendingMutex_);
        for (int channel = 0; channel < 16; ++channel) {
            if (pendingPrograms_[channel] != kNoProgram) {
                fluid_synth_program_change(synth_, channel, pendingPrograms_[channel]);
            }
        }
        ready_.store(true, std::memory_order_release);
    }

    // Written by the loader thread before `ready_` is set, read by others only after.
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;

    std::atomic<bool> ready_{false};
    std::mutex pendingMutex_;  // guards pendingPrograms_ and the switch to ready
    int pendingPrograms_[16];
    std::thread loader_;
};

}  // namespace

// Any thread.
std::string FindGeneralMidiSoundFont() {
    for (const char* path : kSoundFonts) {
        if (access(path, R_OK) == 0) return path;
    }
    return {};
}

// Window thread.
std::unique_ptr<MidiBackend> MakeSynthBackend() {
    std::string font = FindGeneralMidiSoundFont();
    if (font.empty()) {
        std::fputs(
            "Sorvanta: no General MIDI SoundFont found, so the built-in synthesizer is "
            "silent; install fluid-soundfont-gm.\n",
            stderr);
        return nullptr;
    }
    try {
        return std::make_unique<SynthBackend>(std::move(font));
    } catch (const std::system_error&) {
        std::fputs("Sorvanta: no thread for the built-in synthesizer, so it is silent.\n", stderr);
        return nullptr;
    }
}
