// A back end that records every message with its time, in order: for tests and the export tool.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "midi/midi_out.h"

struct RecordedMessage {
    std::int64_t timeNs;  // monotonic clock when it was sent
    std::int64_t dueNs;   // the time it was due (a tick's, a one-shot's, or timeNs)
    std::uint8_t status;  // 0 marks a reset (the releases it sent are recorded before it)
    std::uint8_t data1;
    std::uint8_t data2;
};

struct Recording {
    std::mutex mutex;
    std::vector<RecordedMessage> messages;
};

// The recording must outlive the back end. Capacity is reserved up front so that recording does
// not allocate on the tick path in normal runs.
std::unique_ptr<MidiBackend> MakeRecordingBackend(Recording& recording);
