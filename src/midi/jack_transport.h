// JACK's transport as the port's client sees it, for the window thread to follow: the port's
// process thread publishes, each cycle, whether it rolls, where (the transport's frame at the
// cycle's first frame) and the bars, beats and tempo a timebase master gives. As timebase
// master itself (the lead), the client gives bar, beat, tick and tempo from what the window
// thread hands it here.
#pragma once

#include <atomic>
#include <cstdint>

struct _jack_client;
struct _jack_position;

// What a transport says at one moment: plain, for any layer above.
struct TransportPoint {
    bool rolling = false;
    std::int64_t frame = 0;     // JACK's frame time of this moment (the cycle's first frame)
    std::int64_t position = 0;  // the transport's own frame there
    double sampleRate = 48000;
    bool bars = false;  // a timebase master gives the four below
    std::int64_t bar = 1;  // counts from 1
    double barBeat = 0;    // beats into the bar, from 0
    double beatsPerBar = 4;
    double beatsPerMinute = 120;
    double beatResolution = 0;  // the beats of the bars' smallest step (a tick); 0: exact
};

// Where the lead's bars lie: bar `bar` starts at JACK frame `frame`, in the theme's tempo and
// meter. Plain, copied whole.
struct LeadBars {
    std::int64_t frame = 0;
    std::int64_t bar = 1;
    double beatsPerMinute = 120;
    double beatsPerBar = 4;
    double beatType = 4;
};

// Written by one process thread and the window thread (each its own half), read by any thread;
// neither side waits (a read that meets a write tries again a few times, then gives up).
struct JackTransportShare {
    std::atomic<std::uint32_t> version{0};  // odd while the process thread writes
    std::atomic<std::uint64_t> cycles{0};   // published so far
    std::atomic<bool> rolling{false};
    std::atomic<std::int64_t> frame{0};
    std::atomic<std::int64_t> position{0};
    std::atomic<double> sampleRate{0};
    std::atomic<bool> bars{false};
    std::atomic<std::int64_t> bar{1};
    std::atomic<double> barBeat{0};
    std::atomic<double> beatsPerBar{4};
    std::atomic<double> beatsPerMinute{120};
    std::atomic<double> beatResolution{0};

    // The lead, the window thread's half: wanted, and where its bars lie (under leadVersion).
    std::atomic<bool> leadWanted{false};
    std::atomic<std::uint32_t> leadVersion{0};
    std::atomic<std::int64_t> leadFrame{0};
    std::atomic<std::int64_t> leadBar{1};
    std::atomic<double> leadBeatsPerMinute{120};
    std::atomic<double> leadBeatsPerBar{4};
    std::atomic<double> leadBeatType{4};
    std::atomic<bool> leading{false};  // the client is timebase master now (its own threads)
    std::atomic<_jack_client*> leadClient{nullptr};  // the client that leads, while one does
};

// JACK's process thread, inside the callback of `client`: publishes this cycle's transport.
void PublishJackTransport(JackTransportShare& share, _jack_client* client);
// Any thread. The last published point; false before the first, or when a write kept getting
// in the way.
bool ReadJackTransport(const JackTransportShare& share, TransportPoint& point);

// Window thread. Where the lead's bars lie now.
void SetLeadBars(JackTransportShare& share, const LeadBars& bars);
// Any thread. A consistent copy of it; false when a write kept getting in the way.
bool ReadLeadBars(const JackTransportShare& share, LeadBars& bars);
// Any thread. The bar, beat and tick (1920 a beat) of JACK frame `jackFrame` on `bars`, with the
// tempo and meter, into `position` (its BBT fields, marked valid).
void FillLeadPosition(const LeadBars& bars, std::int64_t jackFrame, _jack_position& position);

// A thread of the client's own, not the process thread: becomes timebase master when the lead
// is wanted and gives it up when not (the port's watch looks every 50 ms).
void KeepLead(JackTransportShare& share, _jack_client* client);
// The same thread, before `client` closes or after its server went away: it leads no more.
inline void ForgetLead(JackTransportShare& share) {
    share.leadClient.store(nullptr, std::memory_order_release);
    share.leading.store(false, std::memory_order_release);
}
