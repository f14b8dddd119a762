// What the main window paints itself: the two bar rulers and the labels, in white on the dark
// grey background.
#pragma once

#include <QColor>
#include <QFont>

class QPainter;

inline constexpr QRgb kMainBackground = qRgb(50, 50, 50);
inline constexpr int kLabelCellHeight = 15;  // character cell height of the label font, in pixels

// Window thread. The label face at the largest pixel size whose character cell (ascent plus
// descent) is at most kLabelCellHeight pixels; normal weight, not italic.
QFont MakeLabelFont();

// Window thread. Draws the rulers under both rows of chord cells and the eleven labels.
void PaintMainWindow(QPainter& painter, const QFont& labelFont);
// Window thread. The loop range's mark: a thin line under each chord cell from playing position
// `first` to `last`, painted only while a range narrower than the sixteen slots is set.
void PaintLoopRange(QPainter& painter, int first, int last);
