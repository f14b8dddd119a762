#include "midi/synth_out_settings.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>

#include "midi/fluid_library.h"
#include "midi/midi_in_parse.h"

namespace {

// Output level, measured offline with the GM SoundFont: a block chord of four notes and the bass
// at velocity 127 on the piano (the default instrument) peaks at -13.7 dBFS with FluidSynth's
// default of 0.2 and at -6.1 dBFS with 0.48, a whole progression of them at -6.0 dBFS. The same
// chord peaks at -3 dBFS on the median instrument; 28 of the 128 (mostly synth leads, pads and
// effects, 10 of which clip even at 0.2) reach full scale.
constexpr double kSynthGain = 0.48;

// kSynthPeriodFrames: about 10 ms of audio per period at 44.1 kHz, in FluidSynth's 64-frame blocks.
// PulseAudio takes the period size as its latency request; ALSA gets two such periods.
constexpr int kPeriods = 2;

// FluidSynth's log function, from any thread: its messages are dropped.
void DropFluidMessage(int, const char*, void*) {}

}  // namespace

bool RoomToReadSoundFont(const std::string& font) {
    struct stat info{};
    if (stat(font.c_str(), &info) != 0) return true;  // the reader says what is wrong with it
    // An eighth of the file, at least 16 MB: half as much again as the GM SoundFont's tables.
    const std::size_t room =
        std::max<std::size_t>(std::size_t{16} << 20, static_cast<std::size_t>(info.st_size) / 8);
    void* probe = mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) return false;
    munmap(probe, room);
    return true;
}

fluid_settings_t* NewSynthSettings(int sampleRate) {
    if (LoadFluidLibrary() == nullptr) return nullptr;
    // Errors too: every failure that matters is summed up by the synthesizer in one line.
    for (const int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
        Fluid().fluid_set_log_function(level, DropFluidMessage, nullptr);
    }
    fluid_settings_t* settings = Fluid().new_fluid_settings();
    if (settings == nullptr) return nullptr;
    Fluid().fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    Fluid().fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    // Only the instruments in use keep their samples in memory.
    Fluid().fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    Fluid().fluid_settings_setint(settings, "audio.period-size", kSynthPeriodFrames);
    Fluid().fluid_settings_setint(settings, "audio.periods", kPeriods);
    Fluid().fluid_settings_setint(settings, "synth.midi-channels", kSynthChannels);
    // A name of its own, so the MIDI port keeps "Sorvanta" whichever client starts first.
    Fluid().fluid_settings_setstr(settings, "audio.jack.id", "Sorvanta audio");
    Fluid().fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
    // FluidSynth would name the role by writing the environment from the loader thread, while
    // other threads read it; the program names it once before any thread starts instead.
    Fluid().fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "");
    return settings;
}

void NameSoundServerRole() {
    setenv("PULSE_PROP_media.role", "music", 0);
}

// Any thread, one caller at a time.
void PlayOnSynth(fluid_synth_t* synth, std::uint8_t status, std::uint8_t data1,
                 std::uint8_t data2) {
    const int channel = status & 0x0F;
    switch (status & 0xF0) {
        case 0x90:
            if (data2 == 0) {
                Fluid().fluid_synth_noteoff(synth, channel, data1);
            } else {
                Fluid().fluid_synth_noteon(synth, channel, data1, data2);
            }
            break;
        case 0xC0:
            Fluid().fluid_synth_program_change(synth, channel, data1);
            break;
        case 0xB0:
            Fluid().fluid_synth_cc(synth, channel, data1, data2);
            break;
        case 0xD0:
            Fluid().fluid_synth_channel_pressure(synth, channel, data1);
            break;
        case 0xE0:
            Fluid().fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7);
            break;

        default:
            break;
    }
}

void ApplyOnSynth(fluid_synth_t* synth, const TimedMessage& message) {
    if (message.kind == MessageKind::Reset || message.kind == MessageKind::Silence) {
        // A reset leaves the play-along channel alone: a key held through a chord edit keeps
        // sounding, and Stop releases it with its own messages.
        for (int channel = 0; channel < kSynthChannels; ++channel) {
            if (message.kind == MessageKind::Silence || channel != kInputChannel)
                Fluid().fluid_synth_all_sounds_off(synth, channel);
        }
    } else {
        PlayOnSynth(synth, message.status, message.data1, message.data2);
    }
}

// The audio thread. With no effect buffers of its own the driver's dry pair takes the effects.
void RenderSynth(fluid_synth_t* synth, int frames, float* left, float* right) {
    float* dry[2] = {left, right};
    float* effects[4] = {left, right, left, right};
    Fluid().fluid_synth_process(synth, frames, 4, effects, 2, dry);
}
