// The chord chart drawn as a one-page PDF (A4, portrait) through Qt's PDF writer: the title, the
// key, meter, tempo and the instrument it is written for, then the measures four to a line, each
// slot's chord name with its code under it. Needs a QGuiApplication (the offscreen platform
// will do), and the font substitutions of fonts.h.
#pragma once

#include <QByteArray>
#include <string>

#include "rules/chord_chart.h"

// The thread that owns the QGuiApplication. False with `error` set when the page cannot be drawn.
bool ChordChartPdf(const ChordChart& chart, QByteArray& pdf, std::string& error);

// The chart module's entry (kChordChartEntry of rules/chord_chart.h), which sorvanta-export looks
// up in sorvanta-chart.so: it starts the offscreen platform, installs the font substitutions,
// draws `chart` and hands the bytes back. Returns 1 on success, 0 with `error` set. The tool's
// one thread.
extern "C" int SorvantaChordChartPdf(const ChordChart* chart, std::string* pdf,
                                     std::string* error);
