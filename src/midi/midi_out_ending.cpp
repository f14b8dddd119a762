/*
 * Runs the last reset and close on a second thread and waits a bounded time for its done flag,
 * which both sides reach through shared ownership.
 */
#include "midi/midi_out_ending.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct Ending {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

}  // namespace

bool ResetAndCloseWithin(MidiOut& out, std::chrono::milliseconds patience) {
    auto ending = std::make_shared<Ending>();
    std::thread closer;
    try {
        // After a timeout this thread still uses out, which must therefore outlive it; its own
        // copy of ending keeps the mutex and flag alive once the caller has returned.
        closer = std::thread([&out, ending] {
            MidiOutResetAll(out);
            MidiOutClose(out);
            std::lock_guard lock(ending->mutex);
            ending->done = true;
            ending->finished.notify_all();
        });
    } catch (const std::system_error&) {  // no thread: close here, and hope
        MidiOutResetAll(out);
        MidiOutClose(out);
        return true;
    }
    std::unique_lock lock(ending->mutex);
    if (ending->finished.wait_for(lock, patience, [&] { return ending->done; })) {
        lock.unlock();
        closer.join();
        return true;
    }
    closer.detach();
    return false;
}
