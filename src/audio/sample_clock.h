// Where the synthesizer's sample clock stands against CLOCK_MONOTONIC, published by its audio
// thread for the playback timer. A sound card's (or a sound server's) clock never runs at exactly
// its nominal rate: hundreds of ppm off is common, and ticks kept on CLOCK_MONOTONIC then drift
// across the output by tens of milliseconds a minute. The timer instead places each tick at the
// time this mapping gives for the tick's frame; the audio path places the tick's messages by the
// same mapping, so they land on that frame however the loop behind it wanders.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/audio_clock.h"

// Written by one audio thread, read by any thread; neither side ever waits (a read that meets a
// write tries again a few times, then gives up).
struct SampleClock {
    std::atomic<std::uint32_t> version{0};  // odd while a write is under way
    std::atomic<std::uint32_t> locks{0};    // the loop's restarts: frames and times jump there
    std::atomic<double> frame{0};           // an output frame ...
    std::atomic<double> timeNs{0};          // ... the due time whose messages are applied there
    std::atomic<double> nsPerFrame{0};      // the loop's filtered period per frame; 0: not locked
    std::atomic<double> nominalHz{0};
};

// Locks with this bit: the clock numbers its frames itself (JACK's frame times), so a jump of its
// mapping moves no frame; the ticks keep their frames through one.
inline constexpr std::uint32_t kOwnFrameNumbers = 0x8000'0000u;

// A consistent copy of it.
struct SampleClockView {
    std::uint32_t locks = 0;
    double frame = 0;
    double timeNs = 0;
    double nsPerFrame = 0;
    double nominalHz = 0;
};

// The one writing thread. A mapping of `frame` to `timeNs` (see SampleClock), published whole.
void WriteSampleClock(SampleClock& out, std::uint32_t locks, double frame, double timeNs,
                      double nsPerFrame, double nominalHz);
// Audio thread, after ClockCallback. `latencyNs`: from a message's due time to its frame.
void PublishSampleClock(SampleClock& out, const AudioClock& clock, std::int64_t latencyNs);
// Audio thread (or any, once the audio has stopped): no mapping any more.
void UnpublishSampleClock(SampleClock& out);
// Any thread. False when no locked loop is published or a write kept getting in the way.
bool ReadSampleClock(const SampleClock& in, SampleClockView& view);
