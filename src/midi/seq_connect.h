// Which sources of the ALSA sequencer the input joins by itself: every hardware MIDI source, at
// start and when one appears (a keyboard plugged in while the program runs). Software sources are
// left to the user, and our own client is never joined, so our output cannot loop back in.
#pragma once

#include <span>
#include <string>
#include <vector>

// The sequencer's port capability bits that the rule reads (the values of the ALSA headers).
inline constexpr unsigned kSeqCapRead = 1u << 0;
inline constexpr unsigned kSeqCapSubsRead = 1u << 5;
inline constexpr unsigned kSeqCapNoExport = 1u << 7;
inline constexpr int kSeqSystemClient = 0;  // timer and announce ports

struct SeqPortInfo {
    int client = 0;
    int port = 0;
    unsigned capability = 0;
    bool hardware = false;  // the port's type says hardware (a USB keyboard, a MIDI interface)
    std::string clientName;
    std::string portName;
};

struct SeqAddress {
    int client = 0;
    int port = 0;
    bool operator==(const SeqAddress&) const = default;
};

// Any thread. True for a hardware port that others may read from and subscribe to, which is not
// on our own client, the system client or the kernel's "Midi Through" loopback.
bool ShouldJoinSource(const SeqPortInfo& port, int ownClient);
// Any thread. The sources to join at start, in the order listed.
std::vector<SeqAddress> SourcesToJoin(std::span<const SeqPortInfo> ports, int ownClient);
