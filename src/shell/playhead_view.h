// The playhead on the main window: the chord cell of the slot that is heard now is marked while
// playing, and no cell is marked when stopped. The ticks only publish the slot (Engine::playhead);
// this view polls it on the window thread, and only while playing: every 10 ms while a change
// may come, resting for most of the tick period after each move of the mark.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

struct Engine;
class CellLabel;

class PlayheadView final : public QObject {
    Q_OBJECT

  public:
    // Window thread. `chordCell(p)` is the chord cell of playing position p.
    PlayheadView(const Engine& engine, std::function<CellLabel*(int position)> chordCell,
                 QObject* parent);

    // Window thread. Marks the cell that is heard now (none when stopped or before the first
    // tick), and polls on while playing. Every command calls it when done, so Play, Stop and
    // opening a theme move or clear the mark at once.
    void Update();
    // Window thread. The marked playing position, -1 for none.
    int markedPosition() const { return marked_; }
    // Window thread. Milliseconds to the next poll, 0 when none is due.
    int pollMs() const { return poll_.isActive() ? poll_.interval() : 0; }

  private:
    const Engine& engine_;
    std::function<CellLabel*(int)> chordCell_;
    QTimer poll_;
    int marked_ = -1;
};
