// What the window program asks of its MIDI port beyond the port itself.
#pragma once

#include "audio/sample_clock.h"

struct JackTransportShare;

struct PortOptions {
    // On JACK even where the ALSA sequencer is there (following JACK's transport).
    bool jackOnly = false;
    // On JACK, the port publishes JACK's frame clock here (midi/jack_frames.h) ...
    SampleClock* jackClock = nullptr;
    // ... and JACK's transport here, and leads it from here (midi/jack_transport.h).
    JackTransportShare* transport = nullptr;
};
