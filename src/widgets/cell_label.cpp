#include "widgets/cell_label.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The colours of the classic three-dimensional frame.
constexpr QRgb kFrameLight = qRgb(227, 227, 227);
constexpr QRgb kFrameHighlight = qRgb(255, 255, 255);
constexpr QRgb kFrameShadow = qRgb(160, 160, 160);
constexpr QRgb kFrameDarkShadow = qRgb(105, 105, 105);
constexpr QRgb kFrameFace = qRgb(240, 240, 240);

// Window thread. One ring of a raised edge: `topLeft` on the top and left, `bottomRight` on the
// bottom and right, each one pixel wide.
void PaintRing(QPainter& painter, const QRect& ring, QRgb topLeft, QRgb bottomRight) {
    const int l = ring.left(), t = ring.top(), r = ring.right(), b = ring.bottom();
    painter.fillRect(QRect(l, t, r - l, 1), QColor(topLeft));
    painter.fillRect(QRect(l, t + 1, 1, b - t - 1), QColor(topLeft));
    painter.fillRect(QRect(l, b, r - l + 1, 1), QColor(bottomRight));
    painter.fillRect(QRect(r, t, 1, b - t), QColor(bottomRight));
}

}  // namespace

CellLabel::CellLabel(int commandId, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent), commandId_(commandId) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(alignment | Qt::AlignVCenter);
    setContentsMargins(kFrameWidth, kFrameWidth, kFrameWidth, kFrameWidth);
    // The text area is white; the text keeps the default text colour.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);
}

void CellLabel::setMarked(bool marked) {
    if (marked == marked_) return;
    marked_ = marked;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, marked ? QColor(kPlayheadColour) : QColor(Qt::white));
    setPalette(colours);
}

void CellLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked(commandId_);
        return;
    }
    QLabel::mousePressEvent(event);
}

void CellLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter painter(this);
    const QRect all = rect();
    PaintRing(painter, all, kFrameLight, kFrameDarkShadow);
    PaintRing(painter, all.adjusted(1, 1, -1, -1), kFrameHighlight, kFrameShadow);
    PaintRing(painter, all.adjusted(2, 2, -2, -2), kFrameFace, kFrameFace);
}
