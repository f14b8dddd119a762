/*
 * Turns chords into tab-separated text, one line per chord: the theme's slots, the suggestions for
 * one slot, or a chord recognised from notes. The Append functions add to the caller's string
 * without clearing it, so their outputs can be joined. WriteChordLines builds the slots' text in
 * full before it writes to the stream.
 */
#include "export/chord_lines.h"

#include "harmony/chord_moves.h"
#include "harmony/chord_name.h"
#include "harmony/chord_numeral.h"
#include "harmony/chord_recognise.h"
#include "rules/display_texts.h"

namespace {

// The numeral and the transposed name, each after a tab, as `columns` asks.
void AppendAddedColumns(const ChordName& name, int key, ChordColumns columns, std::string& text) {
    // A slot without a chord still gets "-" in each column asked for, so every line has the same
    // number of fields. The numeral comes before the transposed name, and concert pitch adds no
    // second name.
    if (columns.numerals) {
        text += '\t';
        text += name.holdsChord ? ChordNumeralText(name, key, AccidentalSigns::Ascii) : "-";
    }
    if (columns.transposition != Transposition::Concert) {
        text += '\t';
        text += name.holdsChord
                    ? ChordNameText(TransposedChord(name, columns.transposition),
                                    AccidentalSigns::Ascii)
                    : "-";
    }
}

}  // namespace

// The export's one thread: its ticks run on it too (virtual time), so nothing else holds the
// playback lock.
void AppendChordLines(const Engine& engine, std::string& text,
                      ChordColumns columns) NO_THREAD_SAFETY_ANALYSIS {
    const int key = TextToInt(engine.doc.key);
    for (int p = 0; p < kSlotCount; ++p) {
        const std::string_view code = SlotText(engine.doc, p).view();
        ChordLabel label;
        ChordCodeLabel(code, label);
        const ChordName name = NameChord(code, key, engine.frame, engine.resolved[p]);
        text += std::to_string(p);
        text += '\t';
        text += code;
        text += '\t';
        text += label.view();
        text += '\t';
        text += name.holdsChord ? ChordNameText(name, AccidentalSigns::Ascii) : "-";
        text += '\t';
        // Notes are separated by spaces within one field, as in "60 64 67"; with no notes the
        // field is empty but its tab remains.
        for (int i = 0; i < name.noteCount; ++i) {
            if (i > 0) text += ' ';
            text += std::to_string(name.notes[i].note);
        }
        AppendAddedColumns(name, key, columns, text);
        text += '\n';
    }
}

// The export's one thread, as above.
void AppendSuggestionLines(const Engine& engine, int position,
                           std::string& text) NO_THREAD_SAFETY_ANALYSIS {
    const int key = TextToInt(engine.doc.key);
    for (const ChordSuggestion& suggestion : SuggestForSlot(engine.doc, position)) {
        // `position` indexes the resolved slots directly, so it must lie between 0 and kSlotCount
        // - 1. Each suggestion is named as if it stood in that slot.
        const ChordName name =
            NameChord(suggestion.code, key, engine.frame, engine.resolved[position]);
        text += suggestion.code;
        text += '\t';
        text += ChordNameText(name, AccidentalSigns::Ascii);
        text += '\n';
    }
}

// The line is appended whether or not the match is exact; only the result tells the two apart.
bool AppendRecognisedLine(int key, std::span<const int> notes, std::string& text) {
    const RecognisedChord chord = RecogniseChord(notes, key);
    text += chord.code;
    text += '\t';
    text += ChordNameText(NameChord(chord.code, key, PitchFrame{}, ResolvedSlot{}),
                          AccidentalSigns::Ascii);
    text += '\n';
    return chord.exact;
}

bool WriteChordLines(const Engine& engine, std::FILE* out, ChordColumns columns) {
    std::string text;
    AppendChordLines(engine, text, columns);
    // The flush is part of the check because buffered text may fail to reach the file only then.
    // The stream stays open for the caller.
    return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}
