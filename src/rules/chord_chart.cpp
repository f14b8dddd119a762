/*
 * Turns a theme and its sixteen chord names into the content of a chart page. Key, meter and tempo
 * come from the document, the chord names from the caller. A transposition changes the key and the
 * names but leaves the stored codes alone.
 */
#include "rules/chord_chart.h"

#include "harmony/pitch_frame.h"
#include "rules/display_texts.h"

namespace {

// Any thread. "嬰ヘ長調" for a tonic spelled F♯ in a major key.
std::string KeyNameOf(const SpelledNote& tonic, bool minor) {
    static constexpr const char* kLetters[7] = {"ハ", "ニ", "ホ", "\u30D8", "ト", "イ", "ロ"};
    std::string name;
    // An accidental of 0 adds no prefix, so a natural tonic is just its letter and mode.
    if (tonic.accidental == 2) name += "重嬰";
    if (tonic.accidental == 1) name += "嬰";
    if (tonic.accidental == -1) name += "変";
    if (tonic.accidental == -2) name += "重変";
    name += kLetters[tonic.letter];
    name += minor ? "短調" : "長調";
    return name;
}

}  // namespace

std::string_view InstrumentName(Transposition transposition) {
    // Indexed by Transposition, so the order must follow that enum, with concert pitch first.
    static constexpr std::string_view kInstruments[] = {"", "B♭管", "E♭管", "F管"};
    return kInstruments[static_cast<int>(transposition)];
}

ChordChart BuildChordChart(const ThemeDocument& doc, std::span<const ChordName, kSlotCount> names,
                           bool arpeggio, Transposition transposition, std::string_view title) {
    ChordChart chart;
    chart.title = title;
    const int key = TextToInt(doc.key);
    if (transposition == Transposition::Concert) {
        const char* name = KeyName(key);
        // A std::string must not be assigned a null pointer, so a missing name becomes an empty
        // text.
        chart.key = name != nullptr ? name : "";
    } else {
        // The tonic is the root of the key's own first degree.
        const ChordName tonic = NameChord("O1/0", key, PitchFrame{}, ResolvedSlot{});
        chart.key = KeyNameOf(TransposedChord(tonic, transposition).root, key >= 12);
    }
    const char* meter = MeterName(TextToInt(doc.meter));
    chart.meter = meter != nullptr ? meter : "";
    chart.tempo = std::string(doc.bpm.view());
    chart.transposition = InstrumentName(transposition);
    // Both layouts hold sixteen cells, 8 x 2 or 16 x 1, which matches the one cell per slot added
    // below.
    chart.measures = arpeggio ? kSlotCount : kSlotCount / 2;
    chart.slotsPerMeasure = arpeggio ? 1 : 2;
    for (int p = 0; p < kSlotCount; ++p) {
        const ChordName written = TransposedChord(names[p], transposition);
        chart.cells.push_back({ChordNameText(written, AccidentalSigns::Music),
                               std::string(SlotText(doc, p).view())});
    }
    return chart;
}
