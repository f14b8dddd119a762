/*
 * Lays out a chord chart from top to bottom on one A4 page and leaves the PDF bytes in the
 * caller's array. The painter draws on the writer, which writes through a buffer into that array,
 * so the bytes are complete only once the painter has ended. Text sizes are in points, while boxes
 * and lines are in device units converted from millimetres. A running y places the heading rows,
 * and each line of measures is then placed from the last y.
 */
#include "widgets/chord_chart_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include "widgets/fonts.h"

namespace {

constexpr int kMeasuresPerLine = 4;

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QFont Face(double points, bool bold) {
    QFont font(QString::fromUtf8(kLabelFaceName));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

bool ChordChartPdf(const ChordChart& chart, QByteArray& pdf, std::string& error) {
    // Earlier contents are dropped at once, so a failed call does not give the caller its old
    // bytes back.
    pdf.clear();
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(Text(chart.title));
    writer.setCreator(QStringLiteral("Sorvanta"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) {
        error = "the PDF writer could not start a page";
        return false;
    }
    // The writer's width and height cover only the area inside the margins, 174 by 261 mm, with
    // the origin at its top left corner.
    const QRectF page(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    // Device units per millimetre: 300 / 25.4 is about 11.8, so the 14 mm title box is about 165
    // units high.
    const double mm = writer.resolution() / 25.4;
    double y = 0;

    painter.setFont(Face(22, true));
    const QRectF titleBox(page.left(), y, page.width(), 14 * mm);
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignVCenter, Text(chart.title));
    y += 16 * mm;

    painter.setFont(Face(11, false));
    const QString facts = QStringLiteral("調 %1    拍子 %2    BPM %3")
                              .arg(Text(chart.key), Text(chart.meter), Text(chart.tempo));
    painter.drawText(QRectF(page.left(), y, page.width(), 8 * mm), Qt::AlignLeft | Qt::AlignVCenter,
                     facts);
    // Shares the row of the facts, aligned to the other edge, which is why y moves on only
    // afterwards.
    if (!chart.transposition.empty()) {
        painter.drawText(QRectF(page.left(), y, page.width(), 8 * mm),
                         Qt::AlignRight | Qt::AlignVCenter, Text(chart.transposition));
    }
    y += 14 * mm;

    // The measures: a staff line above and below each line of four, bar lines between them.
    const double measureWidth = page.width() / kMeasuresPerLine;
    // Lines start at y = 30 mm and repeat every 40 mm, so a sixth one ends at 260 mm, just inside
    // the 261 mm available.
    const double lineHeight = 30 * mm;
    const double lineGap = 10 * mm;
    const QFont nameFont = Face(16, true);
    const QFont codeFont = Face(9, false);
    // Rounds up: 9 measures give (9 + 3) / 4 = 3 lines, and 0 measures give none.
    const int lines = (chart.measures + kMeasuresPerLine - 1) / kMeasuresPerLine;
    QPen thin(Qt::black, 0.3 * mm);
    QPen thick(Qt::black, 1.0 * mm);
    for (int line = 0; line < lines; ++line) {
        const double top = y + line * (lineHeight + lineGap);
        painter.setPen(thin);
        painter.drawLine(QPointF(page.left(), top), QPointF(page.right(), top));
        painter.drawLine(QPointF(page.left(), top + lineHeight),
                         QPointF(page.right(), top + lineHeight));
        for (int m = 0; m < kMeasuresPerLine; ++m) {
            const int measure = line * kMeasuresPerLine + m;
            if (measure >= chart.measures) break;
            const double left = page.left() + m * measureWidth;
            painter.setPen(thin);
            painter.drawLine(QPointF(left, top), QPointF(left, top + lineHeight));
            painter.setFont(codeFont);
            painter.drawText(QRectF(left + 1 * mm, top - 5 * mm, measureWidth, 5 * mm),
                             Qt::AlignLeft | Qt::AlignBottom, QString::number(measure + 1));
            const double slotWidth = measureWidth / chart.slotsPerMeasure;
            for (int s = 0; s < chart.slotsPerMeasure; ++s) {
                const std::size_t slot =
                    static_cast<std::size_t>(measure * chart.slotsPerMeasure + s);
                // A chart with fewer cells than slots leaves the remaining slots blank.
                if (slot >= chart.cells.size()) break;
                const QRectF cell(left + s * slotWidth + 2 * mm, top + 2 * mm,
                                  slotWidth - 3 * mm, lineHeight - 4 * mm);
                painter.setPen(Qt::black);
                // A long name (A♯m7♭5/C♯) gets a smaller face rather than losing its end.
                const QString name = Text(chart.cells[slot].name);
                QFont fitted = nameFont;
                // Measured against the writer so that the width is in the same units as the cell.
                // The size falls from 16 in half points and stops at 7, even if the name is still
                // too wide.
                while (fitted.pointSizeF() > 7 &&
                       QFontMetricsF(fitted, &writer).horizontalAdvance(name) > cell.width()) {
                    fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
                }
                painter.setFont(fitted);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop, name);
                painter.setPen(Qt::darkGray);
                painter.setFont(codeFont);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignBottom,
                                 Text(chart.cells[slot].code));
            }
        }
        // The line's end: a bar line, and after the last measure the double bar of the loop.
        const int inLine = std::min(kMeasuresPerLine, chart.measures - line * kMeasuresPerLine);
        const double right = page.left() + inLine * measureWidth;
        painter.setPen(thin);
        painter.drawLine(QPointF(right, top), QPointF(right, top + lineHeight));
        if (line == lines - 1) {
            painter.setPen(thick);
            // Centred 1.2 mm before the thin bar, the 1 mm stroke leaves a gap of about 0.55 mm
            // between them.
            painter.drawLine(QPointF(right - 1.2 * mm, top), QPointF(right - 1.2 * mm, top + lineHeight));
        }
    }
    // Ended explicitly, while the writer and buffer still exist, so that a failure can be
    // reported.
    if (!painter.end()) {
        error = "the PDF writer could not finish the page";
        return false;
    }
    return true;
}
