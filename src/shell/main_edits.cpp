// The main window's side of undo and redo, the play key, a dropped theme file, the right-click
// menu and the document kept when the window closes with changes.
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QScreen>
#include <cstdio>

#include "playback/control.h"
#include "playback/engine.h"
#include "playback/keys_follow.h"
#include "playback/metronome.h"
#include "shell/chart_command.h"
#include "shell/chord_naming_menu.h"
#include "shell/drum_menu.h"
#include "shell/harmonise_window.h"
#include "shell/loop_menu.h"
#include "shell/main_window.h"
#include "shell/ramp_menu.h"
#include "shell/remembered_settings.h"
#include "shell/suggestion_menu.h"
#include "shell/sync_menu.h"
#include "shell/take_menu.h"
#include "shell/take_view.h"
#include "shell/theme_drop.h"

void MainWindow::UndoCommand() {
    RunAsCommand([this] {
        if (Undo(history_, engine_, ArpeggioChecked())) RefreshDisplay();
    });
}

void MainWindow::RedoCommand() {
    RunAsCommand([this] {
        if (Redo(history_, engine_, ArpeggioChecked())) RefreshDisplay();
    });
}

// Window thread. Space: 再生 when stopped, 停止 when playing.
void MainWindow::PlayOrStopKey() {
    DispatchCommand(engine_.playback.playing != 0 ? kStopButton : kPlayButton);
}

void MainWindow::OpenGivenTheme(const std::string& path) {
    const DocumentSnapshot before = TakeSnapshot(engine_);
    RunAsCommand([&] {
        lastOpenPath_ = path;  // as the open dialog remembers the file chosen in it
        OpenThemePath(path, before);
    });
}

void MainWindow::OpenUnsavedCommand() {
    const DocumentSnapshot before = TakeSnapshot(engine_);
    RunAsCommand([&] {
        if (!OpenUnsaved(engine_, unsaved_)) {
            seams_.showMessage(QStringLiteral("File Open Error"),
                               QString::fromUtf8("ファイル：%1は存在しません")
                                   .arg(QFile::decodeName(unsaved_.themePath.c_str())));
            return;
        }
        ThemeOpened(before);
    });
}

std::vector<ContextMenuItem> MainWindow::ContextMenuItems() {
    std::vector<ContextMenuItem> items = {
        {"メトロノーム", true, true, MetronomeOn(engine_),
         [this](bool checked) {
             SetMetronome(engine_, checked);
             SaveRememberedSettings(engine_);
         }},
    };
    for (ContextMenuItem& item : DrumMenuItems(engine_)) items.push_back(std::move(item));
    items.push_back(CountInMenuItem(engine_));
    items.push_back(RampMenuItem(engine_, this));
    for (ContextMenuItem& item : SyncMenuItems(engine_, [this] { syncFollow_->Follow(); }))
        items.push_back(std::move(item));
    items.push_back({"和音に合わせる鍵盤", true, true, KeysFollowOn(engine_), [this](bool checked) {
                         SetKeysFollow(engine_, checked);
                         SaveRememberedSettings(engine_);
                     }});
    items.push_back({"前回の編集を開く", HasUnsaved(unsaved_), false, false,
                     [this](bool) { OpenUnsavedCommand(); }});
    // A choice of the additions is remembered for the next run.
    for (ContextMenuItem& item : items) {
        for (ContextMenuItem& sub : item.subItems) {
            std::function<void(bool)> chosen = std::move(sub.chosen);
            sub.chosen = [this, chosen](bool checked) {
                chosen(checked);
                SaveRememberedSettings(engine_);
            };
        }
    }
    // The tooltips' naming, remembered on its own.
    items.push_back(ChordNamingMenuItem(chordNaming_, [this](ChordNaming naming) {
        SetChordNaming(naming);
        RememberChordNaming(naming);
    }));
    std::vector<ContextMenuItem> commands = TakeMenuItems(engine_, this);
    // The take view beside the takes' exports, after the last take's two.
    if (commands.size() >= 2) {
        commands.insert(commands.begin() + 2,
                        {"演奏を見る", true, false, false, [this](bool) { OpenTakeView(); }});
    }
    // Chords for the last take after its view.
    std::vector<ContextMenuItem> harmonise = HarmoniseMenuItems(
        engine_, this, [this](const ThemeDocument& chosen) { ApplyChosenProgression(chosen); });
    commands.insert(
        commands.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, commands.size())),
        std::make_move_iterator(harmonise.begin()), std::make_move_iterator(harmonise.end()));
    commands.insert(commands.begin(), ChartMenuItem(engine_, this));
    for (ContextMenuItem& item : commands) {
        std::function<void(bool)> chosen = std::move(item.chosen);
        item.chosen = [this, chosen](bool checked) { RunAsCommand([&] { chosen(checked); }); };
        items.push_back(std::move(item));
    }
    return items;
}

void MainWindow::SetChordNaming(ChordNaming naming) {
    if (naming == chordNaming_) return;
    chordNaming_ = naming;
    RefreshDisplay();
}

void MainWindow::ApplyChosenProgression(const ThemeDocument& chosen) {
    const DocumentSnapshot before = TakeSnapshot(engine_);
    ApplyProgression(engine_, chosen);
    RecordEdit(history_, Edit{EditKind::Progression}, before, engine_);
    RefreshDisplay();
}

void MainWindow::OpenTakeView() {
    if (takeView_ == nullptr) {
        takeView_ = new TakeView(
            engine_, [this](const std::function<void()>& body) { RunAsCommand(body); },
            [this](int take) {
                HarmoniseTakeCommand(engine_, this, take, [this](const ThemeDocument& chosen) {
                    ApplyChosenProgression(chosen);
                });
            },
            this);
        // Under the main window where the screen has room, so that it hides none of its cells.
        const QRect screen = this->screen()->availableGeometry();
        const QPoint below = frameGeometry().bottomLeft() + QPoint(0, 1);
        if (below.y() + takeView_->height() <= screen.bottom()) takeView_->move(below);
    }
    takeView_->show();
    takeView_->raise();
    takeView_->activateWindow();
}

TakeView* MainWindow::OpenedTakeView() const {
    return takeView_;
}

// Window thread. Only a drop that would open is offered; others show the "no drop" cursor.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedThemePath(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::optional<std::string> path = DroppedThemePath(event->mimeData());
    if (!path) return;
    event->acceptProposedAction();
    OpenGivenTheme(*path);
}

// Window thread. The menu belongs to the background: a right click on a control shows none.
void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    QWidget* child = event->reason() == QContextMenuEvent::Mouse ? childAt(event->pos()) : nullptr;
    const int chordCell = ChordCellPosition(child);
    if (child != nullptr && chordCell < 0) return;  // a chord cell has a menu of its own
    if (commandRunning_ || shutDown_) return;
    event->accept();
    RunDeferredStart();
    // The chosen item runs after the menu has closed, as a command of its own.
    RunContextMenu(this, chordCell >= 0 ? ChordCellMenuItems(chordCell) : ContextMenuItems(),
                   event->globalPos());
}

int MainWindow::ChordCellPosition(const QWidget* child) const {
    for (int id = kFirstChordCell; id <= kLastChordCell; ++id) {
        if (child != nullptr && child == Control(id)) return id - kFirstChordCell;
    }
    return -1;
}

std::vector<ContextMenuItem> MainWindow::ChordCellMenuItems(int position) {
    std::vector<ContextMenuItem> items = LoopMenuItems(engine_, position, [this] { update(); });
    ContextMenuItem suggestions = SuggestionMenuItem(
        engine_, position,
        [this, position](const std::string& code) { ChooseSuggestion(position, code); });
    suggestions.separatorBefore = true;
    items.push_back(std::move(suggestions));
    // The cell's chord dialog, which selects the chord the keyboard holds.
    items.push_back({"鍵盤で入力", true, false, false,
                     [this, position](bool) { DispatchCommand(kFirstChordCell + position); }});
    return items;
}

// Window thread. A suggestion taken from "候補" sets the slot as the chord dialog's OK would: one
// edit of the slot, undone as one step.
void MainWindow::ChooseSuggestion(int position, const std::string& code) {
    const DocumentSnapshot before = TakeSnapshot(engine_);
    RunAsCommand([&] {
        DialogChoice choice;
        choice.edit = DialogEdit::Chord;
        choice.slotCode = ChordCellSlotCode(kFirstChordCell + position);
        choice.code.set(code);
        ApplyChoice(choice);
        RecordEdit(history_, Edit{EditKind::Chord, choice.slotCode}, before, engine_);
    });
}

// Window thread, while the window closes. Never asks and never waits: a failure is one line.
void MainWindow::KeepDocumentOnClose() {
    const DocumentSnapshot current = TakeSnapshot(engine_);
    std::string reason = noStateFolder_;
    KeepResult result = KeepResult::Failed;
    if (!noStateFolder_.empty()) {
        if (SameDocument(current, baseline_)) result = KeepResult::Unchanged;
    } else {
        result = KeepUnsaved(unsaved_, current, baseline_, &reason);
    }
    switch (result) {
        case KeepResult::Unchanged:
            break;
        case KeepResult::Written:
            std::fprintf(stderr, "Sorvanta: the unsaved changes were kept in %s\n",
                         unsaved_.themePath.c_str());
            break;
        case KeepResult::Failed:
            std::fprintf(stderr, "Sorvanta: the unsaved changes could not be kept: %s\n",
                         reason.c_str());
            break;
    }
}
