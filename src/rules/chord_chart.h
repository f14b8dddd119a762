// A chord chart: the theme's measures with their chord names (and codes under them), on one page,
// for a player who reads chords; transposed for B♭, E♭ or F instruments when asked. This is the
// page's content; widgets/chord_chart_pdf.h draws it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/theme_document.h"
#include "harmony/chord_name.h"

// What the player's instrument sounds of a written C: concert pitch, or a major second (B♭), a
// major sixth (E♭) or a perfect fifth (F) below it. The chart is written that much higher.
enum class Transposition { Concert, Bb, Eb, F };

// Any thread. "Bb", "Eb" or "F"; nothing for any other text.
std::optional<Transposition> ParseTransposition(std::string_view text);
// Any thread. The chord as written for the instrument: root, bass and notes moved up by the
// interval, each letter moved as the interval moves it (F♯ for B♭ is G♯), respelled only where
// that would need more than a double sharp or flat.
ChordName TransposedChord(const ChordName& name, Transposition transposition);

struct ChordChartSlot {
    std::string name;  // "C♯7/E♯" (UTF-8 signs); empty for an empty slot
    std::string code;  // as the theme stores it: "O57/1"; "0" for an empty slot
};

struct ChordChart {
    std::string title;
    std::string key;    // "嬰ヘ長調", as the key cell names it (for the instrument when transposed)
    std::string meter;  // "3 / 4"
    std::string tempo;  // "96"
    std::string transposition;  // "B♭管" or empty
    int measures = 8;
    int slotsPerMeasure = 2;
    std::vector<ChordChartSlot> cells;  // measures x slotsPerMeasure, in playing order
};

// sorvanta-export draws the chart through a module it loads for --chart alone (the drawing needs
// QtGui, the rest of the tool no Qt): the module's file, its entry's name and type.
inline constexpr const char* kChordChartModule = "sorvanta-chart.so";
inline constexpr const char* kChordChartEntry = "SorvantaChordChartPdf";
using ChordChartEntry = int (*)(const ChordChart* chart, std::string* pdf, std::string* error);

// Any thread. The chart of a theme: eight measures of two slots in block mode, sixteen of one in
// arpeggio mode; `names` are the slots' chords as the tooltips name them.
ChordChart BuildChordChart(const ThemeDocument& doc, std::span<const ChordName, kSlotCount> names,
                           bool arpeggio, Transposition transposition, std::string_view title);
