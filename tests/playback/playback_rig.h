// A playback engine with a hand-driven timer and a recording MIDI output, for the playback tests.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "midi/midi_out.h"
#include "midi/recording_out.h"
#include "playback/engine.h"
#include "playback/manual_timer.h"

// One message as the back end saw it; {0, 0, 0} marks a reset.
struct Msg {
    int status;
    int data1;
    int data2;
    bool operator==(const Msg&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Msg& m) {
    return os << "{0x" << std::hex << m.status << std::dec << ", " << m.data1 << ", " << m.data2
              << "}";
}

inline constexpr Msg kResetMark{0, 0, 0};

using Stream = std::vector<Msg>;

inline Stream ToStream(const std::vector<RecordedMessage>& recorded, std::size_t from = 0) {
    Stream out;
    for (std::size_t i = from; i < recorded.size(); ++i) {
        out.push_back({recorded[i].status, recorded[i].data1, recorded[i].data2});
    }
    return out;
}

// Replays a stream as a synthesizer would count it: a strike adds one to its key, a release takes
// one away when the key sounds. What is left over is still sounding: {0x9n, note, strikes}.
inline Stream StillSounding(const Stream& stream) {
    int count[16][128] = {};
    for (const Msg& m : stream) {
        if ((m.status & 0xF0) != 0x90) continue;
        int& c = count[m.status & 0x0F][m.data1 & 0x7F];
        if (m.data2 > 0)
            ++c;
        else if (c > 0)
            --c;
    }
    Stream left;
    for (int ch = 0; ch < 16; ++ch) {
        for (int note = 0; note < 128; ++note) {
            if (count[ch][note] > 0) left.push_back({0x90 | ch, note, count[ch][note]});
        }
    }
    return left;
}

struct PlaybackRig {
    ManualTimer timer;
    Engine engine{timer};
    Recording recording;
    std::size_t taken = 0;

    PlaybackRig() {
        SetDocumentDefaults(engine.doc);
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakeRecordingBackend(recording));
        MidiOutOpen(engine.midi, std::move(backends));
    }
    ~PlaybackRig() { MidiOutClose(engine.midi); }

    // Everything recorded since the last call.
    Stream Take() {
        std::lock_guard lock(recording.mutex);
        Stream fresh = ToStream(recording.messages, taken);
        taken = recording.messages.size();
        return fresh;
    }
    // Everything recorded since the rig was made.
    Stream All() {
        std::lock_guard lock(recording.mutex);
        return ToStream(recording.messages);
    }
    // Fires `ticks` ticks and returns what they sent.
    Stream Fire(int ticks = 1) {
        Take();
        for (int i = 0; i < ticks; ++i) timer.Fire();
        return Take();
    }
    Stream Sounding() { return StillSounding(All()); }
};

// One recorded message with the time it was due.
struct TimedMsg {
    std::int64_t dueNs;
    int status;
    int note;
    int velocity;
    bool operator==(const TimedMsg&) const = default;
};

// Everything the rig recorded, with due times; the reset markers left out.
inline std::vector<TimedMsg> Timed(PlaybackRig& rig) {
    std::lock_guard lock(rig.recording.mutex);
    std::vector<TimedMsg> out;
    for (const RecordedMessage& m : rig.recording.messages) {
        if (m.status != 0) out.push_back({m.dueNs, m.status, m.data1, m.data2});
    }
    return out;
}

// Messages of one channel only (1-16), in order.
inline Stream OnChannel(const Stream& stream, int channel) {
    Stream out;
    for (const Msg& m : stream) {
        if (m.status != 0 && (m.status & 0x0F) == channel - 1) out.push_back(m);
    }
    return out;
}
