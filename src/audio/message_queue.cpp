/*
 * A ring whose head and tail count up freely and are masked only to pick a slot; each side's
 * release store hands slots over to the other side's acquire load.
 */
#include "audio/message_queue.h"

// Producer.
bool QueuePush(MessageQueue& queue, const TimedMessage& message) {
    const std::uint32_t tail = queue.tail.load(std::memory_order_relaxed);
    // Unsigned subtraction stays right across the counters' wrap: tail 1 and head 4294967295 give
    // 2 used.
    const std::uint32_t used = tail - queue.head.load(std::memory_order_acquire);
    const std::uint32_t limit =
        IsStrike(message) ? kQueueCapacity - kReleaseReserve : kQueueCapacity;
    if (used >= limit) {
        if (IsStrike(message)) {
            queue.droppedStrikes.fetch_add(1, std::memory_order_relaxed);
        } else {
            queue.lostReleases.fetch_add(1, std::memory_order_release);
        }
        return false;
    }
    queue.slots[tail & (kQueueCapacity - 1)] = message;
    // Stored after the slot is filled, or the consumer could read a half-written message.
    queue.tail.store(tail + 1, std::memory_order_release);
    return true;
}

// Consumer.
const TimedMessage* QueuePeek(const MessageQueue& queue) {
    const std::uint32_t head = queue.head.load(std::memory_order_relaxed);
    if (head == queue.tail.load(std::memory_order_acquire)) return nullptr;
    return &queue.slots[head & (kQueueCapacity - 1)];
}

// Consumer.
void QueuePop(MessageQueue& queue) {
    queue.head.store(queue.head.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Consumer.
bool QueueTakeLostRelease(MessageQueue& queue, std::uint32_t& seen) {
    const std::uint32_t lost = queue.lostReleases.load(std::memory_order_acquire);
    if (lost == seen) return false;
    // Catches up with the whole count, so several losses between calls give one true: seen 3, lost
    // 5 leaves seen at 5.
    seen = lost;
    return true;
}
