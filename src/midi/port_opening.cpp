#include "midi/port_opening.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "midi/port_out.h"

namespace {

// Opening threads that missed their deadline and have not come back from the server yet.
std::atomic<int> stuckOpenings{0};

// Shared by the opening thread, which may outlive everything else, and the back end.
struct Opening {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;       // the opening thread has finished (with a port or without)
    bool abandoned = false;  // nobody takes the port any more
    bool late = false;       // the deadline passed before the opening thread finished
    bool noServer = false;   // an attempt found no server: the deadline is off, retries follow
    bool attempting = false;  // the opening thread is inside the server's library
    std::unique_ptr<MidiBackend> port;
};

// Between two attempts to find a MIDI server that was not there.
constexpr auto kRetryEvery = std::chrono::seconds(1);

// The opening thread: tries until a port opens (a server started after the program is found)
// or nobody wants one any more.
void RunOpening(const std::shared_ptr<Opening>& opening, const PlayAlongSink* input,
                const PortOptions& options) {
    std::unique_lock lock(opening->mutex);
    for (;;) {
        opening->attempting = true;
        lock.unlock();
        auto port = MakePortBackend(input, options);
        lock.lock();
        opening->attempting = false;
        if (port != nullptr || opening->abandoned) {
            opening->done = true;
            if (opening->abandoned) {
                const bool late = opening->late;
                lock.unlock();
                port.reset();  // a port that came too late is closed here, before we count as back
                if (late) stuckOpenings.fetch_sub(1);
                return;
            }
            opening->port = std::move(port);
            opening->changed.notify_all();
            return;
        }
        opening->noServer = true;
        opening->changed.notify_all();
        if (opening->changed.wait_for(lock, kRetryEvery, [&] { return opening->abandoned; }))
            return;
    }
}

class LatePort final : public MidiBackend {
  public:
    // Window thread: opens the port on a thread of its own, watched for `deadline`.
    LatePort(std::chrono::milliseconds deadline, const PlayAlongSink* input,
             const PortOptions& options)
        : opening_(std::make_shared<Opening>()) {
        std::thread([opening = opening_, input, options] {
            RunOpening(opening, input, options);
        }).detach();
        watcher_ = std::thread([this, deadline] { Watch(deadline); });
    }

    // Window thread. The watcher ends at once; a port that came is closed here (after it has
    // delivered what it was sent), one that is still being opened is left to its thread.
    ~LatePort() override {
        {
            std::lock_guard lock(opening_->mutex);
            Abandon();
        }
        watcher_.join();
        ready_.store(nullptr);
        std::unique_ptr<MidiBackend> port;
        {
            std::lock_guard lock(opening_->mutex);
            port = std::move(opening_->port);
        }
    }

    // Any thread (under the service lock).
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        if (MidiBackend* port = ready_.load(std::memory_order_acquire))
            port->Send(status, data1, data2);
    }
    // Any thread (under the service lock): the due times go on to the port, which on JACK places
    // each message at its frame.
    void SendAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                std::int64_t dueNs) override {
        if (MidiBackend* port = ready_.load(std::memory_order_acquire))
            port->SendAt(status, data1, data2, dueNs);
    }
    void SendAtOnce(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                    std::int64_t arrivedNs) override {
        if (MidiBackend* port = ready_.load(std::memory_order_acquire))
            port->SendAtOnce(status, data1, data2, arrivedNs);
    }
    void SendClock(const std::uint8_t* bytes, int size, std::int64_t dueNs) override {
        if (MidiBackend* port = ready_.load(std::memory_order_acquire))
            port->SendClock(bytes, size, dueNs);
    }
    // Any thread (under the service lock).
    void SilenceAll() override {
        if (MidiBackend* port = ready_.load(std::memory_order_acquire)) port->SilenceAll();
    }
    // Window thread, without the service lock. A port that comes after this is not taken (its
    // opening thread closes it), so no input thread is left waiting for the lock at close.
    void CloseInput() override {
        MidiBackend* port = nullptr;
        {
            std::lock_guard lock(opening_->mutex);
            Abandon();
            port = opening_->port.get();
        }
        if (port != nullptr) port->CloseInput();
    }
    // Any thread (under the service lock).
    void EndReceiverHolds(bool playAlongToo) override {
        if (MidiBackend* port = ready_.load(std::memory_order_acquire))
            port->EndReceiverHolds(playAlongToo);
    }

  private:
    // Window thread, holding the opening's lock. Nobody takes the port any more; an attempt
    // still inside the server's library counts as stuck until it comes back.
    void Abandon() {
        if (!opening_->abandoned && opening_->attempting && !opening_->late) {
            opening_->late = true;
            stuckOpenings.fetch_add(1);
        }
        opening_->abandoned = true;
        opening_->changed.notify_all();
    }

    // The watcher thread. Hands the port on when it comes in time, or, when there was no server
    // at first, whenever it comes.
    void Watch(std::chrono::milliseconds deadline) {
        std::unique_lock lock(opening_->mutex);
        const bool answered = opening_->changed.wait_for(lock, deadline, [this] {
            return opening_->done || opening_->abandoned || opening_->noServer;
        });
        if (answered && !opening_->done && !opening_->abandoned) {
            opening_->changed.wait(lock, [this] { return opening_->done || opening_->abandoned; });
        }
        if (opening_->abandoned) return;
        if (!answered) {
            opening_->abandoned = true;
            opening_->late = true;
            stuckOpenings.fetch_add(1);
            lock.unlock();
            std::fprintf(stderr,
                         "Sorvanta: the MIDI server did not answer within %lld ms, so there is no "
                         "MIDI port.\n",
                         static_cast<long long>(deadline.count()));
            return;
        }
        ready_.store(opening_->port.get(), std::memory_order_release);
    }

    std::shared_ptr<Opening> opening_;
    std::thread watcher_;
    std::atomic<MidiBackend*> ready_{nullptr};
};

}  // namespace

bool PortOpeningStuck() {
    return stuckOpenings.load() > 0;
}

std::unique_ptr<MidiBackend> OpenPortInBackground(std::chrono::milliseconds deadline,
                                                  const PlayAlongSink* input,
                                                  const PortOptions& options) {
    try {
        return std::make_unique<LatePort>(deadline, input, options);
    } catch (const std::system_error&) {  // no thread
        std::fputs("Sorvanta: no thread to open the MIDI port with, so there is none.\n", stderr);
        return nullptr;
    }
}
