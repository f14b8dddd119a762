// The built-in synthesizer without an audio device, for rendering a stream to a file.
#include <fluidsynth.h>

#include "midi/fluid_library.h"
#include "midi/synth_out.h"
#include "midi/synth_out_settings.h"

namespace {

class FluidOfflineSynth final : public OfflineSynth {
  public:
    // The rendering thread, as everything below: the offline synthesizer has one user.
    FluidOfflineSynth(fluid_settings_t* settings, fluid_synth_t* synth)
        : settings_(settings), synth_(synth) {}
    ~FluidOfflineSynth() override {
        Fluid().delete_fluid_synth(synth_);
        Fluid().delete_fluid_settings(settings_);
    }
    FluidOfflineSynth(const FluidOfflineSynth&) = delete;
    FluidOfflineSynth& operator=(const FluidOfflineSynth&) = delete;

    // The rendering thread calls these four: a message, a block of 16-bit frames, a queued message,
    // a block of float frames.
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        PlayOnSynth(synth_, status, data1, data2);
    }

    void Render(int frames, std::int16_t* interleaved) override {
        if (frames <= 0) return;
        Fluid().fluid_synth_write_s16(synth_, frames, interleaved, 0, 2, interleaved, 1, 2);
    }

    void Apply(const TimedMessage& message) override { ApplyOnSynth(synth_, message); }

    void RenderFloat(int frames, float* left, float* right) override {
        if (frames > 0) RenderSynth(synth_, frames, left, right);
    }

  private:
    fluid_settings_t* settings_;
    fluid_synth_t* synth_;
};

}  // namespace

// Any thread. The SoundFont loads before this returns.
std::unique_ptr<OfflineSynth> MakeOfflineSynth(std::string* error, int sampleRate) {
    const std::string font = FindGeneralMidiSoundFont();
    if (font.empty()) {
        if (error) *error = "no General MIDI SoundFont found (install fluid-soundfont-gm)";
        return nullptr;
    }
    fluid_settings_t* settings = NewSynthSettings(sampleRate);
    fluid_synth_t* synth = settings ? Fluid().new_fluid_synth(settings) : nullptr;
    if (synth == nullptr) {
        if (settings) Fluid().delete_fluid_settings(settings);
        if (error) *error = "the synthesizer could not be created";
        return nullptr;
    }
    const bool room = RoomToReadSoundFont(font);
    if (!room || Fluid().fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
        Fluid().delete_fluid_synth(synth);
        Fluid().delete_fluid_settings(settings);
        if (error) {
            *error = room ? "cannot load the SoundFont " + font
                          : "out of memory: no room to read the SoundFont " + font;
        }
        return nullptr;
    }
    return std::make_unique<FluidOfflineSynth>(settings, synth);
}
