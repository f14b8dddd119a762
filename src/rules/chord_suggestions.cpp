/*
 * Names each code that SuggestForSlot offers for a slot and pairs it with its menu text, keeping
 * the order in which they were offered.
 */
#include "rules/chord_suggestions.h"

#include "harmony/chord_moves.h"
#include "harmony/chord_name.h"
#include "harmony/pitch_frame.h"
#include "rules/cell_tooltips.h"
#include "rules/display_texts.h"

std::vector<SuggestionEntry> SlotSuggestionEntries(const ThemeDocument& doc,
                                                   const PitchFrame& frame, int position) {
    // The range note is applied to a copy, as ChordCellTooltip does, so a suggestion is named in
    // the same frame as the cell's tooltip.
    PitchFrame played = frame;
    SetPitchFrame(played, TextToInt(doc.rangeNote));
    std::vector<SuggestionEntry> entries;
    for (const ChordSuggestion& suggestion : SuggestForSlot(doc, position)) {
        // The codes carry their inversion digit, so what the slot held before does not count.
        const ChordName name =
            NameChord(suggestion.code, TextToInt(doc.key), played, ResolvedSlot{});
        ChordLabel label;
        ChordCodeLabel(suggestion.code, label);
        std::string text = ChordNameText(name, AccidentalSigns::Music);
        text += '\t';
        text += RelatedKeyName(name.related);
        text += ' ';
        text += label.view();
        entries.push_back({suggestion.code, std::move(text)});
    }
    return entries;
}
