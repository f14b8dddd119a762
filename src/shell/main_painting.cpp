#include "shell/main_painting.h"

#include <QFontMetrics>
#include <QPainter>

#include "shell/main_controls.h"
#include "widgets/fonts.h"

namespace {

// Window thread. One ruler under a row of chord cells whose ticks start at `top`: measure ticks
// 15 pixels tall at x = 20, 220, 420, 620 and 820, half ticks 5 pixels tall at x = 120, 320, 520
// and 720, all ending just above the baseline, and the baseline from x = 20 to 820 inclusive.
void PaintRuler(QPainter& painter, int top) {
    const QColor white(Qt::white);
    const int baseline = top + 15;
    for (int i = 0; i < 4; ++i) {
        painter.fillRect(QRect(20 + 200 * i, top, 1, 15), white);
        painter.fillRect(QRect(120 + 200 * i, top + 10, 1, 5), white);
    }
    painter.fillRect(QRect(820, top, 1, 15), white);
    painter.fillRect(QRect(20, baseline, 801, 1), white);
}

}  // namespace

QFont MakeLabelFont() {
    QFont font(QString::fromUtf8(kLabelFaceName));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setStyleStrategy(QFont::PreferQuality);
    // The height asked for is the character cell, not the em: shrink the em until the cell fits.
    for (int pixels = kLabelCellHeight; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= kLabelCellHeight) break;
    }
    return font;
}

void PaintMainWindow(QPainter& painter, const QFont& labelFont) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintRuler(painter, 55);
    PaintRuler(painter, 115);

    painter.setFont(labelFont);
    painter.setPen(Qt::white);
    const int ascent = QFontMetrics(labelFont).ascent();
    for (const PaintedLabel& label : kPaintedLabels) {
        painter.drawText(QPoint(label.x, label.y + ascent), QString::fromUtf8(label.text));
    }
    painter.restore();
}

void PaintLoopRange(QPainter& painter, int first, int last) {
    const QColor mark(255, 170, 0);
    for (const ControlPlace& control : kMainControls) {
        const int position = control.id - kFirstChordCell;
        if (control.kind != ControlKind::ChordCell || position < first || position > last) continue;
        painter.fillRect(QRect(control.x, control.y + control.height + 2, control.width, 2), mark);
    }
}
