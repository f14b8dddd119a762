#include "rules/cell_tooltips.h"

#include "harmony/chord_name.h"
#include "harmony/pitch_frame.h"
#include "rules/chord_rules.h"
#include "rules/dialog_template.h"
#include "rules/display_texts.h"
#include "rules/instrument_rules.h"

namespace {

// Any thread. The list entry of the instrument dialog ("034 - Electric Bass (finger)"), or the
// number alone for a program the list does not hold.
std::string ProgramTooltip(int program) {
    if (const std::optional<int> index = InstrumentListIndex(program)) {
        return InstrumentNames()[static_cast<std::size_t>(*index)];
    }
    return ProgramNumberText(program);
}

}  // namespace

std::string_view RelatedKeyName(RelatedKey related) {
    const int id = kFirstRelatedRadio + static_cast<int>(related);
    for (const DialogControl& control : kChordTemplate.controls) {
        if (control.id == id) return control.text;
    }
    return {};
}

std::string ChordCellTooltip(const ThemeDocument& doc, int position, const PitchFrame& frame,
                             const ResolvedSlot& held) {
    PitchFrame played = frame;
    SetPitchFrame(played, TextToInt(doc.rangeNote));
    const std::string_view code = SlotText(doc, position).view();
    const ChordName name = NameChord(code, TextToInt(doc.key), played, held);
    if (!name.holdsChord) return {};
    ChordLabel label;
    ChordCodeLabel(code, label);
    std::string text(RelatedKeyName(name.related));
    text += ' ';
    text += label.view();
    text += '\n';
    text += ChordNameText(name, AccidentalSigns::Music);
    text += '\n';
    for (int i = 0; i < name.noteCount; ++i) {
        if (i > 0) text += ' ';
        text += SpelledNoteText(name.notes[i], AccidentalSigns::Music);
    }
    return text;
}

void BuildCellTooltips(const ThemeDocument& doc, const PitchFrame& frame,
                       std::span<const ResolvedSlot, kSlotCount> resolved, CellTooltips& tips) {
    for (int p = 0; p < kSlotCount; ++p)
        tips.chord[p] = ChordCellTooltip(doc, p, frame, resolved[p]);
    tips.bassProgram = ProgramTooltip(TextToInt(doc.bassProgram));
    tips.trebleProgram = ProgramTooltip(TextToInt(doc.trebleProgram));
    tips.trebleVelocity = "高音部の音量";
    tips.bassVelocity = "低音部の音量";
}
