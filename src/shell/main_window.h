// The main window: a thin layer over the engine. It shows the document in its cells, turns every
// click into one command of DispatchCommand, and closes down the timer and the MIDI output when
// it is closed.
#pragma once

#include <QFont>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "playback/history.h"
#include "playback/unsaved.h"
#include "rules/cell_tooltips.h"
#include "rules/display_texts.h"
#include "shell/context_menu.h"
#include "shell/main_controls.h"
#include "shell/shell_seams.h"

struct Engine;
class PlayheadView;
class SoundNotice;
class SyncFollowView;
class TakeView;

inline constexpr int kMainWindowWidth = 850;
inline constexpr int kMainWindowHeight = 375;

// Any thread. Where a window of `windowExtent` starts on a screen of `screenExtent`, centred by a
// signed division that truncates toward zero (849 wide gives 0, 848 gives -1).
int CentredOrigin(int screenExtent, int windowExtent);

class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // Window thread. The MIDI output of `engine` is open already. Creates the controls, puts the
    // document and the pitch frame into their start state and shows them in the cells; the window
    // is placed and sized but not shown.
    MainWindow(Engine& engine, ShellSeams seams);
    ~MainWindow() override;

    // Window thread. One command of a control (only its id counts): mirrors the check box into
    // `arpeggio`, then runs the command of the id. Ignored while a command's modal dialog is open.
    void DispatchCommand(int id);
    // Window thread. Rewrites every cell and the check box from the document.
    void RefreshDisplay();
    // Window thread. How the chord cells' tooltips name their chords from now on (和音の表記).
    void SetChordNaming(ChordNaming naming);
    // Window thread. Closes the window as the close box does, first ending any modal dialog or file
    // dialog without its OK.
    void CloseFromSignal();

    // Window thread, each as a command (ignored while another command's dialog is open): undo or
    // redo the newest step; open `path` (dropped on the window or named on the command line) as
    // if chosen in the theme cell's open dialog; open the document kept when the window last
    // closed with changes.
    void UndoCommand();
    void RedoCommand();
    void OpenGivenTheme(const std::string& path);
    void OpenUnsavedCommand();
    // Window thread. The items of the right-click menu on the background, as it shows them now.
    std::vector<ContextMenuItem> ContextMenuItems();
    // Window thread. The items of the right-click menu of the chord cell of playing position
    // `position` (0-15); the playing position of a chord cell, -1 for any other widget.
    std::vector<ContextMenuItem> ChordCellMenuItems(int position);
    int ChordCellPosition(const QWidget* child) const;

    // Window thread. `start` runs once after the window's first frame is on the screen (what the
    // frame does not need, such as opening the sound and MIDI output, waits for it, as does the
    // window's icon), or sooner, just before the first command or right-click menu if one comes
    // first. Not at all when the window closes before either.
    void StartAfterFirstFrame(std::function<void()> start);

    // Window thread. The control of `id`, or null.
    QWidget* Control(int id) const { return controls_.control(id); }
    bool ArpeggioChecked() const;
    // Window thread. The chord cells' playhead.
    PlayheadView* Playhead() const { return playhead_; }
    // Window thread. 演奏を見る: opens the take view, or raises it when open; the open one or null.
    void OpenTakeView();
    TakeView* OpenedTakeView() const;
    // Window thread. A progression chosen for a take (演奏に和音を付ける…): one edit of the key and
    // the sixteen codes.
    void ApplyChosenProgression(const ThemeDocument& chosen);

  protected:
    // Window thread: Qt's handlers of the window's events.
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // Window thread.
    void RunAsCommand(const std::function<void()>& body);
    void RunCommand(int id, const DocumentSnapshot& before);
    void ApplyChoice(const std::optional<DialogChoice>& choice);
    void ChooseSuggestion(int position, const std::string& code);
    void SaveThemeCommand();
    void OpenThemeCommand(const DocumentSnapshot& before);
    void OpenThemePath(const std::string& path, const DocumentSnapshot& before);
    void ThemeOpened(const DocumentSnapshot& before);
    void PlayOrStopKey();
    void KeepDocumentOnClose();
    void ShutDown();
    void EndModalDialogs();
    void FitFrame();
    void AfterFirstFrame();
    void RunDeferredStart();

    Engine& engine_;
    ShellSeams seams_;
    DialogContext dialogContext_;
    MainControls controls_;
    CellTexts cellTexts_;  // kept between refreshes: a key or meter without a name keeps its text
    CellTooltips cellTooltips_;
    ChordNaming chordNaming_ = ChordNaming::Names;  // the tooltips' names (和音の表記)
    PlayheadView* playhead_ = nullptr;  // a child of the window
    SoundNotice* soundNotice_ = nullptr;  // a child of the window
    SyncFollowView* syncFollow_ = nullptr;  // a child of the window
    QPointer<TakeView> takeView_;  // while open (it is deleted when it closes)
    QFont labelFont_;
    std::string lastSavePath_;  // the file dialogs' memory for the run
    std::string lastOpenPath_;
    bool commandRunning_ = false;  // a command (and maybe its modal dialog) is under way
    bool closeRequested_ = false;  // close once the running command has returned
    bool shutDown_ = false;
    QMargins fittedFrame_;  // the frame margins the size was last fitted to
    std::function<void()> deferredStart_;  // until it has run
    bool firstFramePainted_ = false;
    History history_;
    DocumentSnapshot baseline_;  // as last opened or saved (the defaults at start)
    UnsavedFiles unsaved_;
    std::string noStateFolder_;  // why there is no place for the kept document (empty: there is)
};
