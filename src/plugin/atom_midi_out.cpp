#include "plugin/atom_midi_out.h"

namespace {

// One event of a sequence: its frame time, the atom's header and the message padded to 8 bytes.
constexpr std::uint32_t kEventBytes = sizeof(LV2_Atom_Event) + 8;

class AtomMidiBackend final : public MidiBackend {
  public:
    explicit AtomMidiBackend(AtomMidiSink& sink) : sink_(sink) {}

    // Audio thread (under the service lock). Writes into the host's buffer; allocates nothing.
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        if (sink_.forge == nullptr || sink_.muted) return;
        const std::uint8_t bytes[3] = {status, data1, data2};
        const auto size = static_cast<std::uint32_t>(ShortMessageSize(status));
        LV2_Atom_Forge* forge = sink_.forge;
        // Room is checked first: an event written in part would spoil the whole sequence.
        if (forge->offset + kEventBytes > forge->size) {
            ++sink_.dropped;
            return;
        }
        lv2_atom_forge_frame_time(forge, sink_.frame);
        lv2_atom_forge_atom(forge, size, sink_.midiEvent);
        lv2_atom_forge_write(forge, bytes, size);
    }

  private:
    AtomMidiSink& sink_;
};

}  // namespace

std::unique_ptr<MidiBackend> MakeAtomMidiBackend(AtomMidiSink& sink) {
    return std::make_unique<AtomMidiBackend>(sink);
}
