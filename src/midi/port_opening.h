// Opening the MIDI port off the window thread, so that a MIDI server that never answers (a stopped
// jackd) cannot hold up the window.
#pragma once

#include <chrono>
#include <memory>

#include "midi/midi_out.h"
#include "midi/play_along_in.h"
#include "midi/port_options.h"

inline constexpr std::chrono::milliseconds kPortOpeningDeadline{2000};

// Window thread. Returns at once a back end that forwards to the MIDI port as soon as a thread of
// its own has opened it (MakePortBackend); until then messages to it are lost, as they are with no
// port. A port not there within `deadline` counts as absent: one line on standard error, and the
// opening thread is left to itself (it drops the port should it come after all).
// With `input`, the port comes with its input port, and `options` go to MakePortBackend.
std::unique_ptr<MidiBackend> OpenPortInBackground(
    std::chrono::milliseconds deadline = kPortOpeningDeadline,
    const PlayAlongSink* input = nullptr, const PortOptions& options = {});

// Any thread. True while an opening thread that missed its deadline is still inside the server:
// the program must then end with _exit, as static destructors may wait on that library too.
bool PortOpeningStuck();
