#include "harmony/voicing.h"

namespace {

Note OctaveAbove(Note note) {
    return static_cast<Note>(note + 12);
}

}  // namespace

void VoiceProgression(VoicedSlots& voiced, const ResolvedSlots& resolved) {
    for (int p = 0; p < kSlotCount; ++p) {
        const ResolvedSlot& slot = resolved[p];
        // A triad keeps its root as the lowest voice; a four-note chord drops the root and puts
        // its seventh lowest.
        Note a = slot.count == 3 ? slot.chord[0] : slot.chord[3];
        Note b = slot.chord[1];
        Note c = slot.chord[2];
        for (int pass = 0; pass < 3; ++pass) {
            if (a > b) b = OctaveAbove(b);
            if (b > c) c = OctaveAbove(c);
        }
        voiced[p] = VoicedSlot{{a, b, c}};
    }
}
