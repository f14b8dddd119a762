#include "harmony/voicing.h"

#include "playback/meter.h"
#include "shell/engine.h"

namespace {

Note OctaveAbove(Note note) {
    return static_cast<Note>(note + 12);
}

}  // namespace

// Window thread.
void VoiceProgression(Engine& engine) {
    for (int p = 0; p < kSlotCount; ++p) {
        const ResolvedSlot& slot = engine.resolved[p];
        // A triad keeps its root as the lowest voice; a four-note chord drops the root and puts
        // its seventh lowest.
        Note a = slot.count == 3 ? slot.chord[0] : slot.chord[3];
        Note b = slot.chord[1];
        Note c = slot.chord[2];
        for (int pass = 0; pass < 3; ++pass) {
            if (a > b) b = OctaveAbove(b);
            if (b > c) c = OctaveAbove(c);
        }
        engine.voiced[p] = VoicedSlot{{a, b, c}};
    }
    BuildMeterPattern(engine);
}
