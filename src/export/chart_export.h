// --chart: the theme's chord chart as a one-page PDF, drawn by the chart module (rules/
// chord_chart.h), which is loaded for this option alone. The export's one thread.
#pragma once

#include <string>

#include "export/virtual_playback.h"
#include "rules/chord_chart.h"

// Writes the chart of the started playback's theme (its mode chooses the measures) to `path`,
// whole or not at all. False with `error` set when the module is missing or fails, or the file
// cannot be written.
bool WriteChartFile(VirtualPlayback& run, Transposition transposition, const std::string& title,
                    const std::string& path, std::string& error);
