// The practice ramp in the window: the right-click menu's "練習ランプ" (なし, or 設定… with a small
// dialog of its numbers and its key move), and the tempo and key cells, which show what the ramp
// plays while it plays and the theme's again once it stops.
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

// Window thread. Watches the ramp's tempo and key and writes them into their cells; when the ramp
// plays the theme's again, `refresh` rewrites the cells from the document.
class RampTempoView final : public QObject {
    Q_OBJECT

  public:
    RampTempoView(const Engine& engine, CellLabel* tempoCell, CellLabel* keyCell,
                  std::function<void()> refresh, QObject* parent);
    // Window thread. Shows what plays now.
    void Update();

  private:
    const Engine& engine_;
    CellLabel* tempoCell_;
    CellLabel* keyCell_;
    std::function<void()> refresh_;
    QTimer poll_;
    int shownBpm_ = 0;  // the ramp's tempo in the cell; 0: the theme's
    int shownKey_ = -1;  // the ramp's key in the cell; -1: the theme's
};
