// A cell of the main window: a static text in a double dialog-style frame that reports clicks.
#pragma once

#include <QLabel>

class CellLabel final : public QLabel {
    Q_OBJECT

  public:
    static constexpr int kFrameWidth = 3;  // outer raised edge, inner raised edge, face band

    // Window thread. `alignment` places the text horizontally; it is always centred vertically.
    CellLabel(int commandId, Qt::Alignment alignment, QWidget* parent);

    // Window thread. The playhead's mark: the text area turns from white to a calm blue.
    void setMarked(bool marked);
    bool marked() const { return marked_; }

  signals:
    // A press of the left button anywhere on the cell, as a static text that notifies reports it.
    void clicked(int commandId);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    int commandId_;
    bool marked_ = false;
};

inline constexpr QRgb kPlayheadColour = qRgb(176, 212, 240);
