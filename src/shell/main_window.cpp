#include "shell/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <unistd.h>

#include <cstdio>

#include "harmony/pitch_frame.h"
#include "playback/control.h"
#include "playback/edits.h"
#include "playback/midi_out.h"
#include "playback/midi_out_ending.h"
#include "playback/port_opening.h"
#include "shell/cell_label.h"
#include "shell/engine.h"
#include "shell/main_painting.h"
#include "themefile/theme_file.h"

// Any thread.
int CentredOrigin(int screenExtent, int windowExtent) {
    return (screenExtent - windowExtent) / 2;
}

namespace {

constexpr int kStartRangeNote = 60;

// The instrument dialog counts the bass part as 1, the velocity dialog the treble part.
constexpr int kInstrumentBass = 1;
constexpr int kInstrumentTreble = 2;
constexpr int kVelocityTreble = 1;
constexpr int kVelocityBass = 2;

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Window thread. The icon "MYICON" in all its sizes.
QIcon MainIcon() {
    QIcon icon;
    for (int size : kIconSizes) {
        icon.addFile(QStringLiteral(":/MYICON/sorvanta-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

// Any thread. The SlotCode (10 x measure + half) of chord cell `id`.
int ChordCellSlotCode(int id) {
    const int position = id - kFirstChordCell;
    return 10 * (position / 2 + 1) + position % 2;
}

// Any thread.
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

// Window thread.
MainWindow::MainWindow(Engine& engine, ShellSeams seams)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      engine_(engine),
      seams_(std::move(seams)),
      dialogContext_{engine, this, [this] { return ArpeggioChecked(); },
                     [this] { RefreshDisplay(); }},
      labelFont_(MakeLabelFont()) {
    Q_INIT_RESOURCE(sorvanta);
    setWindowTitle(QStringLiteral("Sorvanta"));
    setWindowIcon(MainIcon());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(kMainBackground));
    setPalette(colours);
    setAutoFillBackground(true);

    CreateMainControls(this, controls_, [this](int id) { DispatchCommand(id); });
    SetPitchFrame(engine_.frame, kStartRangeNote);
    SetDocumentDefaults(engine_.doc);
    RefreshDisplay();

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

// Window thread.
bool MainWindow::ArpeggioChecked() const {
    return controls_.arpeggio->isChecked();
}

// Window thread.
void MainWindow::DispatchCommand(int id) {
    // The main window takes no command while a dialog of an earlier command is open.
    if (commandRunning_ || shutDown_) return;
    commandRunning_ = true;
    CopyCheckBox(engine_, ArpeggioChecked());
    RunCommand(id);
    commandRunning_ = false;
    if (closeRequested_) close();
}

// Window thread.
void MainWindow::RunCommand(int id) {
    if (id >= kFirstChordCell && id <= kLastChordCell) {
        seams_.chordDialog(dialogContext_, ChordCellSlotCode(id));
        return;
    }
    switch (id) {
        case kKeyCell:
            seams_.keyDialog(dialogContext_);
            break;
        case kMeterCell:
            seams_.meterDialog(dialogContext_);
            break;
        case kTempoCell:
            seams_.tempoDialog(dialogContext_);
            break;
        case kThemeCell:
            OpenThemeCommand();
            break;
        case kBassProgramCell:
            seams_.instrumentDialog(dialogContext_, kInstrumentBass);
            break;
        case kTrebleProgramCell:
            seams_.instrumentDialog(dialogContext_, kInstrumentTreble);
            break;
        case kArpeggioCheckBox:
            ToggleArpeggio(engine_, ArpeggioChecked());
            break;
        case kRangeCell:
            seams_.rangeDialog(dialogContext_);
            break;
        case kTrebleVelocityCell:
            seams_.velocityDialog(dialogContext_, kVelocityTreble);
            break;
        case kBassVelocityCell:
            seams_.velocityDialog(dialogContext_, kVelocityBass);
            break;
        case kSaveButton:
            CopyCheckBox(engine_, ArpeggioChecked());
            SaveThemeCommand();
            break;
        case kPlayButton:
            StartPlayback(engine_, ArpeggioChecked());
            break;
        case kStopButton:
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

// Window thread.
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
}

// Window thread.
void MainWindow::SaveThemeCommand() {
    const std::optional<std::string> path = seams_.chooseSavePath(this, lastSavePath_);
    if (!path) return;
    if (!WriteThemeFile(engine_.doc, *path)) {
        seams_.showMessage(QStringLiteral("File Save Error"),
                           QString::fromUtf8("ファイル：%1に保存できません")
                               .arg(QFile::decodeName(path->c_str())));
    }
}

// Window thread.
void MainWindow::OpenThemeCommand() {
    const std::optional<std::string> path = seams_.chooseOpenPath(this, lastOpenPath_);
    if (!path) return;
    if (!OpenThemeFile(engine_, *path)) {
        seams_.showMessage(
            QStringLiteral("File Open Error"),
            QString::fromUtf8("ファイル：%1は存在しません").arg(QFile::decodeName(path->c_str())));
        return;
    }
    RefreshDisplay();
    SendWindowMessage(engine_, WM_STOPPLAYBACK);
}

// Window thread.
void MainWindow::CloseFromSignal() {
    close();
}

// Window thread.
void MainWindow::closeEvent(QCloseEvent* event) {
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
    engine_.timer.TimeKillEvent(engine_.playback.timerId);
    if (!ResetAndCloseWithin(engine_.midi) || PortOpeningStuck()) {
        std::fputs("Sorvanta: a sound or MIDI server does not answer; ending without it.\n", stderr);
        ::_exit(0);
    }
}

// Window thread.
void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintMainWindow(painter, labelFont_);
}

// Window thread.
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
