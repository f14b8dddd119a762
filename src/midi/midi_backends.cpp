/*
 * Builds the list of back ends for the MIDI output and reports the delay the synthesizer path
 * adds.
 */
#include "midi/midi_backends.h"

#include <memory>
#include <utility>
#include <vector>

#include "audio/limiter.h"
#include "midi/midi_out.h"
#include "midi/port_opening.h"
#include "midi/synth_out.h"
#include "midi/synth_out_settings.h"

void OpenProgramMidiOutput(MidiOut& out, const PlayAlongSink* input, SampleClock* clock,
                           const PortOptions& port) {
    std::vector<std::unique_ptr<MidiBackend>> backends;
    SoundProblem missing = SoundProblem::None;
    // The synthesizer goes in first and the port last, because MidiOutClose destroys from the
    // back.
    if (auto synth = MakeSynthBackend(&missing, clock)) backends.push_back(std::move(synth));
    if (auto opened = OpenPortInBackground(kPortOpeningDeadline, input, port))
        backends.push_back(std::move(opened));
    MidiOutOpen(out, std::move(backends));
    // Kept in the output, where MidiOutSoundProblem reports it ahead of any back end's own
    // problem.
    out.missingSynth = missing;
}

std::int64_t ProgramOutputLatencyNs() {
    return kSynthLatencyNs + std::int64_t{kLimiterDelayFrames} * 1'000'000'000 / kSynthSampleRate;
}
