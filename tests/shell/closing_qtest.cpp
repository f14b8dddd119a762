// Closing the main window, by its close box or by SIGINT and SIGTERM, also while a modal dialog
// or a file dialog is open: the timer stops, every note is released, the output closes.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <map>

#include "shell/signal_close.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

namespace {

void SetTwoChords(ShellFixture& f) {
    SlotText(f.engine.doc, 0).set("O1/0");
    SlotText(f.engine.doc, 1).set("O5/0");
}

// Like the settings dialogs: Escape and the close box leave it open.
class StubbornDialog final : public QDialog {
  public:
    using QDialog::QDialog;
    void reject() override {}
};

// True when every note struck on the recording was released again by the end.
bool NothingSounds(ShellFixture& f) {
    std::map<std::pair<int, int>, int> sounding;
    for (const RecordedMessage& m : f.Messages()) {
        if ((m.status & 0xF0) != 0x90) continue;
        int& count = sounding[{m.status, m.data1}];
        count = m.data2 > 0 ? count + 1
                            : std::max(0, count - 1);  // a release of a silent key does nothing
    }
    for (const auto& [key, count] : sounding) {
        if (count > 0) return false;
    }
    return true;
}

// Playing, with the first slot sounding.
void StartPlaying(ShellFixture& f) {
    SetTwoChords(f);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->DispatchCommand(1201);
    f.timer.Fire();
    QVERIFY(!f.Strikes().empty());
    QVERIFY(!NothingSounds(f));
}

void ExpectClosedDown(ShellFixture& f) {
    QVERIFY(!f.window->isVisible());
    QVERIFY(!f.timer.armed());
    QVERIFY(!f.engine.midi.open);
    QVERIFY(NothingSounds(f));
    QVERIFY(f.Resets() >= 1);
}

}  // namespace

class ClosingTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void closeBoxStopsEverything() {
        ShellFixture f;
        StartPlaying(f);
        QVERIFY(f.window->close());
        ExpectClosedDown(f);
        // Nothing reaches the closed output any more.
        const std::size_t before = f.Messages().size();
        SendNoteOn(f.engine.midi, 1, 60, 100);
        QCOMPARE(f.Messages().size(), before);
    }

    void closeWithoutPlaybackIsHarmless() {
        ShellFixture f;
        f.window->show();
        QVERIFY(f.window->close());
        QVERIFY(!f.engine.midi.open);
        QVERIFY(f.Strikes().empty());
    }

    void signalClosesTheWindow_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signalClosesTheWindow() {
        QFETCH(int, signal);
        SignalCloser closer;
        ShellFixture f;
        connect(&closer, &SignalCloser::closeRequested, f.window.get(),
                &MainWindow::CloseFromSignal);
        StartPlaying(f);
        std::raise(signal);
        QTRY_VERIFY(!f.window->isVisible());
        ExpectClosedDown(f);
    }

    // A real modal dialog: the signal ends it as rejected, its OK never runs, then the window
    // closes.
    void signalEndsAModalDialogWithoutItsOk() {
        SignalCloser closer;
        ShellFixture f;
        connect(&closer, &SignalCloser::closeRequested, f.window.get(),
                &MainWindow::CloseFromSignal);
        StartPlaying(f);
        int result = -1;
        bool okRan = false;
        f.insideDialog = [&](const DialogContext& context) {
            StubbornDialog dialog(context.owner);
            QTimer::singleShot(0, [] { std::raise(SIGTERM); });
            result = dialog.exec();
            if (result == QDialog::Accepted) okRan = true;
        };
        f.window->DispatchCommand(1005);
        QCOMPARE(f.dialogs.size(), std::size_t(1));
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!okRan);
        ExpectClosedDown(f);
    }

    void signalEndsAFileDialog() {
        SignalCloser closer;
        ShellFixture f;
        connect(&closer, &SignalCloser::closeRequested, f.window.get(),
                &MainWindow::CloseFromSignal);
        StartPlaying(f);
        bool chose = true;
        // The real open dialog, run modally as the program runs it.
        f.runOpenDialog = [&chose](QWidget* owner) -> std::optional<std::string> {
            const auto dialog = MakeOpenDialog(owner, "");
            QTimer::singleShot(0, [] { std::raise(SIGINT); });
            chose = dialog->exec() == QDialog::Accepted;
            return std::nullopt;
        };
        f.window->DispatchCommand(1020);
        QVERIFY(!chose);
        ExpectClosedDown(f);
    }
};

QTEST_MAIN(ClosingTest)
#include "closing_qtest.moc"
