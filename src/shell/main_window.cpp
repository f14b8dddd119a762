#include "shell/main_window.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "harmony/pitch_frame.h"
#include "midi/midi_out.h"
#include "midi/midi_out_ending.h"
#include "midi/port_opening.h"
#include "midi/synth_out.h"
#include "playback/control.h"
#include "playback/edits.h"
#include "playback/engine.h"
#include "playback/loop_range.h"
#include "playback/open_theme.h"
#include "playback/playback_lock.h"
#include "playback/takes.h"
#include "shell/command_edits.h"
#include "shell/main_painting.h"
#include "shell/playhead_view.h"
#include "shell/take_view.h"
#include "shell/ramp_menu.h"
#include "shell/sound_notice.h"
#include "shell/jack_sync_view.h"
#include "shell/sync_menu.h"
#include "shell/take_menu.h"
#include "shell/theme_drag.h"
#include "shell/window_keys.h"
#include "themefile/theme_file.h"
#include "widgets/cell_label.h"

int CentredOrigin(int screenExtent, int windowExtent) {
    return (screenExtent - windowExtent) / 2;
}

namespace {

constexpr int kStartRangeNote = 60;

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Window thread. The icon "MYICON" in all its sizes.
QIcon MainIcon() {
    QIcon icon;
    for (int size : kIconSizes) {
        // As PNG, which Qt reads itself: a reader left to guess would load every image plug-in.
        QImageReader reader(QStringLiteral(":/MYICON/sorvanta-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Window thread. The corner of the 850 x 375 window centred on the primary screen.
QPoint CentredCorner() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return QPoint(0, 0);
    const QSize size = screen->geometry().size();
    return QPoint(CentredOrigin(size.width(), kMainWindowWidth),
                  CentredOrigin(size.height(), kMainWindowHeight));
}

}  // namespace

MainWindow::MainWindow(Engine& engine, ShellSeams seams)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      engine_(engine),
      seams_(std::move(seams)),
      dialogContext_{this, engine.doc, EnginePreview(engine)},
      labelFont_(MakeLabelFont()) {
    Q_INIT_RESOURCE(sorvanta);
    setWindowTitle(QStringLiteral("Sorvanta"));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(kMainBackground));
    setPalette(colours);
    setAutoFillBackground(true);

    CreateMainControls(this, controls_, [this](int id) { DispatchCommand(id); });
    playhead_ = new PlayheadView(
        engine_, [this](int position) { return controls_.cell(kFirstChordCell + position); }, this);
    // The practice ramp's tempo and key show in their cells while it plays them.
    new RampTempoView(engine_, controls_.cell(kTempoCell), controls_.cell(kKeyCell),
                      [this] { RefreshDisplay(); }, this);
    // A transport of another program followed, or led, from the menu's "同期".
    new JackSyncWatch(engine_, this);
    // Play looks as if it works when the synthesizer cannot sound: the first silent Play says why.
    soundNotice_ = new SoundNotice(
        engine_.midi, [this] { return engine_.playback.playing == 1; },
        [this](const QString& text) {
            return seams_.showNotice(this, QStringLiteral("Sorvanta"), text);
        },
        this);
    // A followed MIDI clock or Link session starts and stops playback as Play and Stop would.
    syncFollow_ = new SyncFollowView(
        engine_, [this] { return ArpeggioChecked(); },
        [this] { return !commandRunning_ && !shutDown_; }, [this] { soundNotice_->Played(); },
        this);
    SetPitchFrame(engine_.frame, kStartRangeNote);
    SetDocumentDefaults(engine_.doc);
    RefreshDisplay();
    baseline_ = TakeSnapshot(engine_);
    if (UnsavedFilesHere(unsaved_, &noStateFolder_)) noStateFolder_.clear();
    InstallWindowKeys(this,
                      {[this] { PlayOrStopKey(); }, [this] { DispatchCommand(kSaveButton); },
                       [this] { DispatchCommand(kThemeCell); }, [this] { UndoCommand(); },
                       [this] { RedoCommand(); },
                       [this] {
                           if (!commandRunning_) close();
                       },
                       [this] { RunAsCommand([this] { ExportTakeCommand(engine_, this, 0); }); }});
    setAcceptDrops(true);
    InstallThemeDrag(controls_.cell(kThemeCell), engine_);

    // Without a frame from a window manager the client area is the whole size; FitFrame shrinks
    // it once a frame is reported, so that the frame is 850 x 375.
    setFixedSize(kMainWindowWidth, kMainWindowHeight);
    move(CentredCorner());
    // A platform that knows the frame before the window is mapped gets the final size now, so the
    // window is not resized (and placed anew by some platforms) once it is shown.
    create();
    FitFrame();
}

// Window thread. Destroying the window ends playback like closing it.
MainWindow::~MainWindow() {
    ShutDown();
}

bool MainWindow::ArpeggioChecked() const {
    return controls_.arpeggio->isChecked();
}

// Window thread. `body` as one command: the check box copied into the document first.
void MainWindow::RunAsCommand(const std::function<void()>& body) {
    // The main window takes no command while a dialog of an earlier command is open.
    if (commandRunning_ || shutDown_) return;
    RunDeferredStart();  // a command right after the window appeared finds the output open
    commandRunning_ = true;
    CopyCheckBox(engine_, ArpeggioChecked());
    body();
    // Every edit a command made is kept with the running take.
    if (engine_.takes != nullptr) NoteTakeSettings(*engine_.takes, TakeSettingsOf(engine_));
    playhead_->Update();
    if (takeView_ != nullptr) takeView_->Refresh();
    commandRunning_ = false;
    if (closeRequested_) close();
}

void MainWindow::DispatchCommand(int id) {
    // Taken before the copy: the check box has already toggled, the document not yet.
    const DocumentSnapshot before = TakeSnapshot(engine_);
    RunAsCommand([&] {
        RunCommand(id, before);
        if (const std::optional<Edit> edit = RecordedEditOf(id)) {
            RecordEdit(history_, *edit, before, engine_);
        }
    });
}

// Window thread. A dialog's OK: the engine operation of its choice, then the display.
void MainWindow::ApplyChoice(const std::optional<DialogChoice>& choice) {
    if (!choice) return;  // cancelled
    ApplyDialogChoice(engine_, *choice, ArpeggioChecked());
    RefreshDisplay();
}

void MainWindow::RunCommand(int id, const DocumentSnapshot& before) {
    if (id >= kFirstChordCell && id <= kLastChordCell) {
        ApplyChoice(seams_.chordDialog(dialogContext_, ChordCellSlotCode(id)));
        return;
    }
    switch (id) {
        case kKeyCell:
            ApplyChoice(seams_.keyDialog(dialogContext_));
            break;
        case kMeterCell:
            ApplyChoice(seams_.meterDialog(dialogContext_));
            break;
        case kTempoCell:
            ApplyChoice(seams_.tempoDialog(dialogContext_));
            break;
        case kThemeCell:
            OpenThemeCommand(before);
            break;
        case kBassProgramCell:
            ApplyChoice(seams_.instrumentDialog(dialogContext_, Part::Bass));
            break;
        case kTrebleProgramCell:
            ApplyChoice(seams_.instrumentDialog(dialogContext_, Part::Treble));
            break;
        case kArpeggioCheckBox:
            ToggleArpeggio(engine_, ArpeggioChecked());
            break;
        case kRangeCell:
            ApplyChoice(seams_.rangeDialog(dialogContext_));
            break;
        case kTrebleVelocityCell:
            ApplyChoice(seams_.velocityDialog(dialogContext_, Part::Treble));
            break;
        case kBassVelocityCell:
            ApplyChoice(seams_.velocityDialog(dialogContext_, Part::Bass));
            break;
        case kSaveButton:
            CopyCheckBox(engine_, ArpeggioChecked());
            SaveThemeCommand();
            break;
        case kPlayButton:
            if (syncFollow_->PlayOrStop(true)) break;  // the Link session starts: every peer
            StartPlayback(engine_, ArpeggioChecked());
            soundNotice_->Played();
            break;
        case kStopButton:
            if (syncFollow_->PlayOrStop(false)) break;
            SendWindowMessage(engine_, WM_STOPPLAYBACK);
            break;
        case kBassProgramUp:
            StepProgram(engine_, Part::Bass, +1);
            RefreshDisplay();
            break;
        case kBassProgramDown:
            StepProgram(engine_, Part::Bass, -1);
            RefreshDisplay();
            break;
        case kTrebleProgramUp:
            StepProgram(engine_, Part::Treble, +1);
            RefreshDisplay();
            break;
        case kTrebleProgramDown:
            StepProgram(engine_, Part::Treble, -1);
            RefreshDisplay();
            break;
        default:
            break;  // nothing beyond the check box copy
    }
}

void MainWindow::RefreshDisplay() {
    BuildCellTexts(engine_.doc, cellTexts_);
    for (int p = 0; p < kSlotCount; ++p) {
        controls_.cell(kFirstChordCell + p)->setText(FromUtf8(cellTexts_.chord[p]));
    }
    controls_.cell(kKeyCell)->setText(FromUtf8(cellTexts_.key));
    controls_.cell(kMeterCell)->setText(FromUtf8(cellTexts_.meter));
    controls_.cell(kBassProgramCell)->setText(FromUtf8(cellTexts_.bassProgram));
    controls_.cell(kTrebleProgramCell)->setText(FromUtf8(cellTexts_.trebleProgram));
    controls_.cell(kThemeCell)->setText(FromUtf8(cellTexts_.theme));
    controls_.cell(kTempoCell)->setText(FromUtf8(cellTexts_.tempo));
    controls_.arpeggio->setChecked(cellTexts_.arpeggioChecked);
    controls_.cell(kRangeCell)->setText(FromUtf8(cellTexts_.rangeNote));
    controls_.cell(kTrebleVelocityCell)->setText(FromUtf8(cellTexts_.trebleVelocity));
    controls_.cell(kBassVelocityCell)->setText(FromUtf8(cellTexts_.bassVelocity));

    ResolvedSlots resolved;
    {
        const PlaybackLockHold locked(engine_);  // the resolved slots are the ticks' to read
        resolved = engine_.resolved;             // a copy: the texts are built without the lock
    }
    BuildCellTooltips(engine_.doc, engine_.frame, resolved, cellTooltips_, chordNaming_);
    for (int p = 0; p < kSlotCount; ++p) {
        controls_.cell(kFirstChordCell + p)->setToolTip(FromUtf8(cellTooltips_.chord[p]));
    }
    controls_.cell(kBassProgramCell)->setToolTip(FromUtf8(cellTooltips_.bassProgram));
    controls_.cell(kTrebleProgramCell)->setToolTip(FromUtf8(cellTooltips_.trebleProgram));
    controls_.cell(kTrebleVelocityCell)->setToolTip(FromUtf8(cellTooltips_.trebleVelocity));
    controls_.cell(kBassVelocityCell)->setToolTip(FromUtf8(cellTooltips_.bassVelocity));
}

void MainWindow::SaveThemeCommand() {
    const std::optional<std::string> path = seams_.chooseSavePath(this, lastSavePath_);
    if (!path) return;
    std::string reason;
    if (!WriteThemeFile(engine_.doc, *path, &reason)) {
        std::fprintf(stderr, "Sorvanta: %s\n", reason.c_str());
        seams_.showMessage(QStringLiteral("File Save Error"),
                           QString::fromUtf8("ファイル：%1に保存できません")
                               .arg(QFile::decodeName(path->c_str())));
        return;
    }
    baseline_ = TakeSnapshot(engine_);
}

void MainWindow::OpenThemeCommand(const DocumentSnapshot& before) {
    const std::optional<std::string> path = seams_.chooseOpenPath(this, lastOpenPath_);
    if (!path) return;
    OpenThemePath(*path, before);
}

// Window thread. Reads the theme at `path` into the document, or shows why it cannot.
void MainWindow::OpenThemePath(const std::string& path, const DocumentSnapshot& before) {
    if (!OpenThemeFile(engine_, path)) {
        seams_.showMessage(
            QStringLiteral("File Open Error"),
            QString::fromUtf8("ファイル：%1は存在しません").arg(QFile::decodeName(path.c_str())));
        return;
    }
    ThemeOpened(before);
}

// Window thread. After a theme replaced the document: shown, playback stopped, an undo step,
// and the new baseline of the close.
void MainWindow::ThemeOpened(const DocumentSnapshot& before) {
    RefreshDisplay();
    SendWindowMessage(engine_, WM_STOPPLAYBACK);
    RecordEdit(history_, {EditKind::OpenedTheme}, before, engine_);
    baseline_ = TakeSnapshot(engine_);
}

void MainWindow::CloseFromSignal() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // An open right-click menu ends without a choice.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (commandRunning_) {
        // A modal loop of a command runs below us: end it without its OK, and close once the
        // command has returned.
        closeRequested_ = true;
        EndModalDialogs();
        event->ignore();
        return;
    }
    ShutDown();
    event->accept();
}

// Window thread. Hiding a modal dialog ends its event loop with the result "rejected", so no OK
// sequence runs; nested dialogs (a confirmation over a file dialog) end from the inside out.
void MainWindow::EndModalDialogs() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && window->isModal()) window->hide();
    }
}

// Window thread. The timer first (no tick runs once it has returned), then silence, then close;
// a back end stuck in its server gets a bounded time, then the program ends without it.
void MainWindow::ShutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    delete playhead_;  // no more polling of a playback that ends here
    playhead_ = nullptr;
    delete takeView_;
    KillPlaybackTimer(engine_);
    KeepDocumentOnClose();  // before the ending, which may end the process
    if (!ResetAndCloseWithin(engine_.midi) || PortOpeningStuck() || SynthLoaderStuck()) {
        std::fputs("Sorvanta: a sound or MIDI server does not answer; ending without it.\n",
                   stderr);
        ::_exit(0);
    }
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintMainWindow(painter, labelFont_);
    const LoopRange range = LoopRangeOf(engine_);
    if (!IsWholeLoop(range)) PaintLoopRange(painter, range.first, range.last);
    if (firstFramePainted_) return;
    firstFramePainted_ = true;
    // The children paint after the window in this pass, which ends with the flush to the screen:
    // a zero timer runs after it.
    QTimer::singleShot(0, this, [this] { AfterFirstFrame(); });
}

// Window thread. The icon is no part of the frame; its seven sizes take a few milliseconds to
// decode.
void MainWindow::AfterFirstFrame() {
    setWindowIcon(MainIcon());
    RunDeferredStart();
}

void MainWindow::StartAfterFirstFrame(std::function<void()> start) {
    deferredStart_ = std::move(start);
    if (firstFramePainted_) QTimer::singleShot(0, this, [this] { RunDeferredStart(); });
}

void MainWindow::RunDeferredStart() {
    if (!deferredStart_ || shutDown_) return;
    const std::function<void()> start = std::move(deferredStart_);
    deferredStart_ = nullptr;
    start();
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            FitFrame();
            break;
        default:
            break;
    }
    return handled;
}

// Window thread. Once the window manager reports a frame, the frame (not the client area) is
// 850 x 375, with its corner where the centring puts it.
void MainWindow::FitFrame() {
    const QWindow* handle = windowHandle();
    if (handle == nullptr) return;
    const QMargins frame = handle->frameMargins();
    if (frame == fittedFrame_) return;
    fittedFrame_ = frame;
    setFixedSize(kMainWindowWidth - frame.left() - frame.right(),
                 kMainWindowHeight - frame.top() - frame.bottom());
    move(CentredCorner());
}
