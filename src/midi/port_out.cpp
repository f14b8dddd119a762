// The MIDI port "Sorvanta" for external synthesizers and DAWs: through RtMidi on the ALSA
// sequencer, on our own JACK client otherwise.
#include "midi/port_out.h"

#include <RtMidi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "midi/alsa_seq_in.h"
#include "midi/jack_port_out.h"
#include "midi/port_out_api.h"
#include "midi/receiver_holds.h"
#include "midi/synth_out_devices.h"

namespace {

constexpr const char* kPortName = "Sorvanta";

// Any thread (under the service lock, or while opening). RtMidi would print its errors and, for
// the worse ones, throw; with a callback it only reports them here.
void NoteRtMidiError(RtMidiError::Type, const std::string&, void* failed) {
    *static_cast<bool*>(failed) = true;
}

// The opening thread. Whether this RtMidi was built with `api`; asking for one it lacks would make
// it print a warning and fall back to another.
bool Compiled(RtMidi::Api api) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

class PortBackend final : public MidiBackend {
  public:
    // The opening thread, with the port it opened: RtMidi's errors are noted in `failed_`.
    explicit PortBackend(std::unique_ptr<RtMidiOut> out) : out_(std::move(out)) {
        out_->setErrorCallback(NoteRtMidiError, &failed_);
    }

    // The opening thread. False when the port could not be made.
    bool OpenPort() {
        try {
            out_->openVirtualPort(kPortName);
        } catch (const RtMidiError&) {
            return false;
        }
        return !failed_;
    }

    // Any thread (under the service lock).
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        const unsigned char message[3] = {status, data1, data2};
        const auto size = static_cast<std::size_t>(ShortMessageSize(status));
        try {
            out_->sendMessage(message, size);
        } catch (const RtMidiError&) {
            // A port that went away: the message is lost, the program goes on.
        }
    }

    // Any thread (under the service lock). The clock goes out when it is due: it was sent then.
    void SendClock(const std::uint8_t* bytes, int size, std::int64_t) override {
        try {
            out_->sendMessage(bytes, static_cast<std::size_t>(size));
        } catch (const RtMidiError&) {
        }
    }

    // The opening thread. The input beside the port; none when it cannot be had.
    void OpenInput(const PlayAlongSink& sink) { input_ = OpenAlsaInput(sink); }
    // Window thread, without the service lock.
    void CloseInput() override { input_.reset(); }

    // Any thread (under the service lock).
    void EndReceiverHolds(bool playAlongToo) override {
        ControlMessage messages[kMaxHoldOffMessages];
        const int n = HoldOffMessages(playAlongToo, messages);
        for (int i = 0; i < n; ++i)
            Send(messages[i].status, messages[i].controller, messages[i].value);
    }

  private:
    std::unique_ptr<RtMidiOut> out_;
    AlsaInputHandle input_;  // declared last: it closes first
    bool failed_ = false;    // set by RtMidi's error callback
};

}  // namespace

// Any thread but the tick's.
std::unique_ptr<MidiBackend> MakePortBackendOn(PortApi api, const PlayAlongSink* input,
                                               const PortOptions& options) {
    if (api == PortApi::kJack) return MakeJackPortBackend(input, options);
    QuietSoundLibraries();
    if (!Compiled(RtMidi::LINUX_ALSA)) return nullptr;
    // Look before opening: RtMidi reports a missing sequencer on stderr itself.
    if (!AlsaSequencerAvailable()) return nullptr;
    try {
        auto backend = std::make_unique<PortBackend>(
            std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kPortName));
        if (!backend->OpenPort()) return nullptr;
        if (input != nullptr) backend->OpenInput(*input);
        return backend;
    } catch (const std::exception&) {  // RtMidi's errors, or no memory
        return nullptr;
    }
}

// Any thread but the tick's. The ALSA sequencer where the kernel offers it (unless JACK alone is
// asked for), otherwise JACK.
std::unique_ptr<MidiBackend> MakePortBackend(const PlayAlongSink* input,
                                             const PortOptions& options) {
    if (!options.jackOnly) {
        if (auto alsa = MakePortBackendOn(PortApi::kAlsaSequencer, input)) return alsa;
    }
    return MakePortBackendOn(PortApi::kJack, input, options);
}
