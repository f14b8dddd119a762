// The practice ramp in the window: the right-click menu's "練習ランプ" (なし, or 設定… with a small
// dialog of its three numbers), and the tempo cell, which shows the ramp's tempo while it plays
// one and the theme's again once it stops.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "shell/context_menu.h"

struct Engine;
class CellLabel;
class QWidget;

// Window thread. The "練習ランプ" item.
ContextMenuItem RampMenuItem(Engine& engine, QWidget* owner);

// Window thread. Watches the ramp's tempo and writes it into the tempo cell; when the ramp plays
// the theme's tempo again, `refresh` rewrites the cells from the document.
class RampTempoView final : public QObject {
    Q_OBJECT

  public:
    RampTempoView(const Engine& engine, CellLabel* tempoCell, std::function<void()> refresh,
                  QObject* parent);
    // Window thread. Shows what plays now.
    void Update();

  private:
    const Engine& engine_;
    CellLabel* tempoCell_;
    std::function<void()> refresh_;
    QTimer poll_;
    int shown_ = 0;  // the ramp's tempo in the cell; 0: the theme's
};
