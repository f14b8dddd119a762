#include "midi/recording_out.h"

#include <ctime>

#include "audio/monotonic_clock.h"

namespace {

// Room for hours of playback at the busiest tick, so that recording does not allocate while
// the ticks run.
constexpr std::size_t kReservedMessages = 1 << 18;

class RecordingBackend final : public MidiBackend {
  public:
    // Window thread, as the output opens: room for the messages of a long run before sending
    // must allocate.
    explicit RecordingBackend(Recording& recording) : recording_(recording) {
        std::lock_guard lock(recording_.mutex);
        recording_.messages.reserve(recording_.messages.size() + kReservedMessages);
    }

    // Any thread (under the service lock).
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        Append(status, data1, data2, 0);
    }

    // Any thread (under the service lock).
    void SendAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                std::int64_t dueNs) override {
        Append(status, data1, data2, dueNs);
    }

    // Any thread (under the service lock). The releases of the reset were recorded before this.
    void SilenceAll() override { Append(0, 0, 0, 0); }

  private:
    // Any thread (under the service lock). A due time of 0 is the time it was sent.
    void Append(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int64_t dueNs) {
        const std::int64_t timeNs = MonotonicNowNs();
        std::lock_guard lock(recording_.mutex);
        recording_.messages.push_back(
            RecordedMessage{timeNs, dueNs != 0 ? dueNs : timeNs, status, data1, data2});
    }

    Recording& recording_;
};

}  // namespace

std::unique_ptr<MidiBackend> MakeRecordingBackend(Recording& recording) {
    return std::make_unique<RecordingBackend>(recording);
}
