#include "rules/chord_chart.h"

#include "harmony/pitch_frame.h"
#include "rules/display_texts.h"

namespace {

// The letters and semitones the written part lies above the sound.
struct Interval {
    int letters;
    int semitones;
};
Interval IntervalOf(Transposition transposition) {
    switch (transposition) {
        case Transposition::Bb:
            return {1, 2};
        case Transposition::Eb:
            return {5, 9};
        case Transposition::F:
            return {4, 7};
        case Transposition::Concert:
            break;
    }
    return {0, 0};
}

constexpr int kNaturalPitch[7] = {0, 2, 4, 5, 7, 9, 11};

// Any thread. The alteration that makes `letter` sound pitch class `pc`, -6 to +5.
int AlterationFor(int letter, int pc) {
    return ((pc - kNaturalPitch[letter]) % 12 + 12 + 6) % 12 - 6;
}

SpelledNote Transposed(const SpelledNote& note, Interval interval) {
    SpelledNote out;
    out.note = note.note + interval.semitones;
    out.letter = (note.letter + interval.letters) % 7;
    const int pc = ((out.note % 12) + 12) % 12;
    out.accidental = AlterationFor(out.letter, pc);
    // Beyond a double sharp or flat: the neighbouring letter, which then needs at most one sign.
    if (out.accidental > 2) out.letter = (out.letter + 1) % 7;
    if (out.accidental < -2) out.letter = (out.letter + 6) % 7;
    out.accidental = AlterationFor(out.letter, pc);
    return out;
}

// Any thread. "嬰ヘ長調" for a tonic spelled F♯ in a major key.
std::string KeyNameOf(const SpelledNote& tonic, bool minor) {
    static constexpr const char* kLetters[7] = {"ハ", "ニ", "ホ", "\u30D8", "ト", "イ", "ロ"};
    std::string name;
    if (tonic.accidental == 2) name += "重嬰";
    if (tonic.accidental == 1) name += "嬰";
    if (tonic.accidental == -1) name += "変";
    if (tonic.accidental == -2) name += "重変";
    name += kLetters[tonic.letter];
    name += minor ? "短調" : "長調";
    return name;
}

}  // namespace

std::optional<Transposition> ParseTransposition(std::string_view text) {
    if (text == "Bb") return Transposition::Bb;
    if (text == "Eb") return Transposition::Eb;
    if (text == "F") return Transposition::F;
    return std::nullopt;
}

ChordName TransposedChord(const ChordName& name, Transposition transposition) {
    const Interval interval = IntervalOf(transposition);
    if (!name.holdsChord || interval.semitones == 0) return name;
    ChordName out = name;
    out.root = Transposed(name.root, interval);
    out.bass = Transposed(name.bass, interval);
    for (int i = 0; i < name.noteCount; ++i) out.notes[i] = Transposed(name.notes[i], interval);
    return out;
}

ChordChart BuildChordChart(const ThemeDocument& doc, std::span<const ChordName, kSlotCount> names,
                           bool arpeggio, Transposition transposition, std::string_view title) {
    ChordChart chart;
    chart.title = title;
    const int key = TextToInt(doc.key);
    if (transposition == Transposition::Concert) {
        const char* name = KeyName(key);
        chart.key = name != nullptr ? name : "";
    } else {
        // The tonic is the root of the key's own first degree.
        const ChordName tonic = NameChord("O1/0", key, PitchFrame{}, ResolvedSlot{});
        chart.key = KeyNameOf(TransposedChord(tonic, transposition).root, key >= 12);
    }
    const char* meter = MeterName(TextToInt(doc.meter));
    chart.meter = meter != nullptr ? meter : "";
    chart.tempo = std::string(doc.bpm.view());
    static constexpr const char* kInstruments[] = {"", "B♭管", "E♭管", "F管"};
    chart.transposition = kInstruments[static_cast<int>(transposition)];
    chart.measures = arpeggio ? kSlotCount : kSlotCount / 2;
    chart.slotsPerMeasure = arpeggio ? 1 : 2;
    for (int p = 0; p < kSlotCount; ++p) {
        const ChordName written = TransposedChord(names[p], transposition);
        chart.cells.push_back({ChordNameText(written, AccidentalSigns::Music),
                               std::string(SlotText(doc, p).view())});
    }
    return chart;
}
