// 演奏を見る: a window that draws a kept take as a piano roll over the loop's chord grid (bars,
// the slots with their chord names as the tooltips spell them), each note coloured as a chord
// tone, a scale tone or outside the key of its slot. While a take is being recorded it follows
// it; its menu exports the take it shows and picks another.
//
// It reads the takes as the take export does, on the window thread, from the rings the writers
// fill: the running take is gathered on a timer while it is open and a take runs, and nothing
// at all runs while it is closed (the window is deleted when it closes) or stopped.
#pragma once

#include <QRgb>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "harmony/note_roles.h"
#include "playback/roll_layout.h"
#include "playback/take_roll.h"

struct Engine;
class QMenu;
class QScrollArea;
class RollCanvas;

inline constexpr QRgb kChordToneColour = qRgb(46, 160, 67);
inline constexpr QRgb kScaleToneColour = qRgb(56, 120, 220);
inline constexpr QRgb kOutsideColour = qRgb(214, 48, 49);
inline constexpr QRgb kRollNameColour = qRgb(20, 20, 20);

class TakeView final : public QWidget {
    Q_OBJECT

  public:
    // Window thread. `runCommand` runs an export as one of the main window's commands.
    TakeView(Engine& engine, std::function<void(const std::function<void()>&)> runCommand,
             QWidget* parent);

    // Window thread. Reads the slots' names and the takes anew (after every command of the main
    // window: Play, Stop and edits), and polls while a take runs.
    void Refresh();
    // Window thread. Shows take `index` of ListTakes (0: the last, followed while it runs).
    void ShowTake(int index);

    // Window thread, for the tests: what is drawn, and where.
    const RollLayout& layout() const { return layout_; }
    const std::string& slotName(int position) const { return names_[position]; }
    QWidget* canvas() const;
    int shownTake() const { return shown_; }
    bool polling() const { return poll_.isActive(); }
    QMenu* takeMenu() const { return menu_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Window thread. Reads the shown take and lays it out again; lays the roll out on the
    // viewport's height.
    void Reread();
    void LayOut();
    void FillMenu();

    Engine& engine_;
    std::function<void(const std::function<void()>&)> runCommand_;
    QMenu* menu_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    RollCanvas* canvas_ = nullptr;
    QTimer poll_;
    std::array<std::string, kSlotCount> names_;
    std::array<SlotTones, kSlotCount> tones_;
    SlotTones keyTones_;
    TakeRoll roll_;
    RollLayout layout_;
    bool following_ = false;
    int shown_ = 0;
    std::int64_t followedBeginNs_ = -1;  // the running take last seen, to follow a new one
};
