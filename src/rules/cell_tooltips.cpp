/*
 * Builds tooltip strings from the document's stored text. A chord cell gets one NameChord result,
 * and its three lines all follow from that: related key and label, the chord in the chosen naming,
 * then the spelled notes. Program cells look their number up in the instrument list, and velocity
 * cells get fixed texts. Nothing is cached here, so after an edit the caller must build the texts
 * again with the engine's frame and slot resolutions.
 */
#include "rules/cell_tooltips.h"

#include "harmony/chord_name.h"
#include "harmony/chord_numeral.h"
#include "harmony/chord_transpose.h"
#include "harmony/pitch_frame.h"
#include "rules/chord_chart.h"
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

// Any thread. The tooltip's second line.
std::string ChordLine(const ChordName& name, int key, ChordNaming naming) {
    // Indexed by ChordNaming, so the entries must stay in that enum's order. The entry for
    // Numerals only fills its place: that naming returns before the table is read.
    constexpr Transposition kWrittenFor[kChordNamingCount] = {
        Transposition::Concert, Transposition::Concert, Transposition::Bb, Transposition::Eb,
        Transposition::F};
    if (naming == ChordNaming::Numerals) return ChordNumeralText(name, key, AccidentalSigns::Music);
    const Transposition transposition = kWrittenFor[static_cast<int>(naming)];
    std::string text = ChordNameText(TransposedChord(name, transposition), AccidentalSigns::Music);
    if (transposition != Transposition::Concert) {
        text += " (";
        text += InstrumentName(transposition);
        text += ')';
    }
    return text;
}

}  // namespace

std::string_view RelatedKeyName(RelatedKey related) {
    const int id = kFirstRelatedRadio + static_cast<int>(related);
    // The name is read from the chord dialog's own radio, so the two texts cannot drift apart.
    // This needs the radio ids to run in RelatedKey order: value 1 looks for id 1303 and finds
    // "属調".
    for (const DialogControl& control : kChordTemplate.controls) {
        if (control.id == id) return control.text;
    }
    return {};
}

std::string ChordCellTooltip(const ThemeDocument& doc, int position, const PitchFrame& frame,
                             const ResolvedSlot& held, ChordNaming naming) {
    // A copy is placed from the range note, so the caller's frame stays as it was.
    PitchFrame played = frame;
    SetPitchFrame(played, TextToInt(doc.rangeNote));
    const std::string_view code = SlotText(doc, position).view();
    const int key = TextToInt(doc.key);
    const ChordName name = NameChord(code, key, played, held);
    if (!name.holdsChord) return {};
    ChordLabel label;
    ChordCodeLabel(code, label);
    std::string text(RelatedKeyName(name.related));
    text += ' ';
    text += label.view();
    text += '\n';
    text += ChordLine(name, key, naming);
    text += '\n';
    for (int i = 0; i < name.noteCount; ++i) {
        if (i > 0) text += ' ';
        text += SpelledNoteText(name.notes[i], AccidentalSigns::Music);
    }
    return text;
}

void BuildCellTooltips(const ThemeDocument& doc, const PitchFrame& frame,
                       std::span<const ResolvedSlot, kSlotCount> resolved, CellTooltips& tips,
                       ChordNaming naming) {
    for (int p = 0; p < kSlotCount; ++p)
        tips.chord[p] = ChordCellTooltip(doc, p, frame, resolved[p], naming);
    tips.bassProgram = ProgramTooltip(TextToInt(doc.bassProgram));
    tips.trebleProgram = ProgramTooltip(TextToInt(doc.trebleProgram));
    tips.trebleVelocity = "高音部の音量";
    tips.bassVelocity = "低音部の音量";
}
