#include "rules/proposal_names.h"

#include "harmony/chord_name.h"
#include "harmony/pitch_frame.h"

std::string ProgressionNamesText(const std::array<std::string, kSlotCount>& codes, int key,
                                 const ThemeDocument& doc, const PitchFrame& frame) {
    PitchFrame played = frame;
    SetPitchFrame(played, TextToInt(doc.rangeNote));
    std::string text;
    for (int p = 0; p < kSlotCount; ++p) {
        if (p > 0) text += p % 8 == 0 ? "\n" : p % 2 == 0 ? " | " : "  ";
        // The codes carry their inversion digit, so what the slot held before does not count.
        const std::string name =
            ChordNameText(NameChord(codes[p], key, played, ResolvedSlot{}), AccidentalSigns::Music);
        text += name.empty() ? "-" : name;
    }
    return text;
}
