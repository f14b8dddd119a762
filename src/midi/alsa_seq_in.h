// The input port "Sorvanta in" on the ALSA sequencer: a client of its own that joins every
// hardware MIDI source at start and each one plugged in later (see seq_connect.h), and plays what
// they send on a thread of its own.
#pragma once

#include <memory>

#include "midi/play_along_in.h"

struct AlsaInput;

struct AlsaInputDeleter {
    void operator()(AlsaInput* input) const;  // window thread: stops the thread, leaves the server
};
using AlsaInputHandle = std::unique_ptr<AlsaInput, AlsaInputDeleter>;

// The opening thread. Null (and no error) when the sequencer or the thread cannot be had.
// `sink` must outlive the input.
AlsaInputHandle OpenAlsaInput(const PlayAlongSink& sink);
