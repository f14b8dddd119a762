// The queue between the threads that send to the synthesizer and its audio thread: one producer
// at a time (the MIDI service calls its back ends under its own lock), one consumer (the audio
// callback). Fixed capacity, no allocation after construction, and neither side ever waits.
//
// Sizing. While the audio runs a message stays queued for at most the scheduling latency and one
// period, about 25 ms. The ticks send at most ten messages each (a block chord: two bass
// messages, four releases, four strikes) and come at most once a millisecond, so the steady
// worst case is 250 messages; a reset adds one release per sounding strike. 4096 slots hold that
// many times over. The last 2048 of them are a reserve that only releases, program changes and
// resets may take: a reset that releases every key of all 16 channels (16 x 128) fits in the
// reserve alone, so a queue that new strikes have filled still takes every release.
//
// Only when the audio thread has stalled for long (a stuck driver) can even the reserve fill;
// a message that keeps a note from ending is then counted as lost and the consumer silences
// every voice once it has caught up, so nothing is left sounding.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "audio/timed_message.h"

inline constexpr std::uint32_t kQueueCapacity = 4096;  // a power of two
inline constexpr std::uint32_t kReleaseReserve = 2048;

struct MessageQueue {
    std::array<TimedMessage, kQueueCapacity> slots{};
    std::atomic<std::uint32_t> head{0};  // next to read; written by the consumer only
    std::atomic<std::uint32_t> tail{0};  // next to write; written by the producer only
    std::atomic<std::uint32_t> droppedStrikes{0};
    std::atomic<std::uint32_t> lostReleases{0};  // also asks the consumer to silence everything
};

// Producer. False when the message was dropped: a strike with only the reserve left, or any
// message with no slot left at all (then counted in lostReleases).
bool QueuePush(MessageQueue& queue, const TimedMessage& message);
// Consumer. The oldest message, or null when the queue is empty. Stays valid until QueuePop.
const TimedMessage* QueuePeek(const MessageQueue& queue);
// Consumer. Removes the message QueuePeek returned.
void QueuePop(MessageQueue& queue);
// Consumer. True once after a message was lost for want of any slot: the caller silences every
// voice.
bool QueueTakeLostRelease(MessageQueue& queue, std::uint32_t& seen);
