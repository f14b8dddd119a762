// A chord chart: the theme's measures with their chord names (and codes under them), on one page,
// for a player who reads chords; transposed for B♭, E♭ or F instruments when asked. This is the
// page's content; widgets/chord_chart_pdf.h draws it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/theme_document.h"
#include "harmony/chord_name.h"
#include "harmony/chord_transpose.h"

// Any thread. "B♭管", "E♭管", "F管"; empty for concert pitch.
std::string_view InstrumentName(Transposition transposition);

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
