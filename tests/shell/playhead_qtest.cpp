// The playhead on the chord cells, driven by a hand-fired timer: the cell of the slot the last
// tick struck is marked while playing, Stop and Play clear it at once, nothing is marked when
// stopped, and a slot not yet heard (the output's latency) leaves the mark where it was.
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>

#include "shell/playhead_view.h"
#include "shell_fixture.h"
#include "widgets/cell_label.h"

namespace {

// The playing positions whose chord cells are marked.
QList<int> MarkedPositions(const ShellFixture& f) {
    QList<int> marked;
    for (int p = 0; p < kSlotCount; ++p) {
        if (qobject_cast<CellLabel*>(f.window->Control(kFirstChordCell + p))->marked())
            marked.push_back(p);
    }
    return marked;
}

// One tick as the timer thread runs it, then the window's next poll.
void Tick(ShellFixture& f) {
    f.timer.Fire();
    f.window->Playhead()->Update();
}

void SetCodes(ShellFixture& f) {
    // Chords in the first three slots; the rest are empty and still get the mark.
    SlotText(f.engine.doc, 0).set("O1/0");
    SlotText(f.engine.doc, 1).set("O4/0");
    SlotText(f.engine.doc, 2).set("O5/0");
    f.window->RefreshDisplay();
}

QString ArtifactFolder() {
    const QString folder = qEnvironmentVariable("SORVANTA_ARTIFACT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

class PlayheadTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void blockModeMarksTheLastStruckSlot() {
        ShellFixture f;
        SetCodes(f);
        QCOMPARE(MarkedPositions(f), QList<int>{});
        f.window->DispatchCommand(kPlayButton);
        QCOMPARE(MarkedPositions(f), QList<int>{});  // nothing has sounded yet
        for (int tick = 0; tick < 18; ++tick) {
            Tick(f);
            QCOMPARE(MarkedPositions(f), QList<int>{tick % kSlotCount});
        }
        f.window->DispatchCommand(kStopButton);
        QCOMPARE(MarkedPositions(f), QList<int>{});
        f.window->Playhead()->Update();  // a later poll brings nothing back
        QCOMPARE(MarkedPositions(f), QList<int>{});
    }

    void playRestartsWithoutAMark() {
        ShellFixture f;
        SetCodes(f);
        f.window->DispatchCommand(kPlayButton);
        for (int tick = 0; tick < 5; ++tick) Tick(f);
        QCOMPARE(MarkedPositions(f), QList<int>{4});
        f.window->DispatchCommand(kPlayButton);
        QCOMPARE(MarkedPositions(f), QList<int>{});
        Tick(f);
        QCOMPARE(MarkedPositions(f), QList<int>{0});
    }

    void arpeggioModeMarksASlotFromStepZeroToTheNext() {
        ShellFixture f;
        SetCodes(f);
        f.CheckBox()->setChecked(true);
        f.window->DispatchCommand(kPlayButton);
        const int steps = f.engine.pattern.steps;
        QVERIFY(steps > 1);
        for (int slot = 0; slot < 4; ++slot) {
            for (int step = 0; step < steps; ++step) {
                Tick(f);
                QCOMPARE(MarkedPositions(f), QList<int>{slot});
            }
        }
        f.window->DispatchCommand(kStopButton);
        QCOMPARE(MarkedPositions(f), QList<int>{});
    }

    void aSlotNotYetHeardKeepsTheMarkWhereItWas() {
        ShellFixture f;
        SetCodes(f);
        f.window->DispatchCommand(kPlayButton);
        Tick(f);
        QCOMPARE(MarkedPositions(f), QList<int>{0});
        f.engine.playhead.outputLatencyUs = 60'000'000;  // heard a minute after the strike
        Tick(f);
        QCOMPARE(MarkedPositions(f), QList<int>{0});
        f.engine.playhead.outputLatencyUs = 0;
        f.window->Playhead()->Update();
        QCOMPARE(MarkedPositions(f), QList<int>{1});
    }

    // After each move the polling rests for most of the tick period (nothing new can come
    // before the next tick), then looks every 10 ms until the next move; stopped, it stops.
    void pollingRestsBetweenMoves() {
        ShellFixture f;
        SetCodes(f);  // 4 / 4 at 120 BPM: block chords tick every half measure, 1000 ms
        f.window->DispatchCommand(kPlayButton);
        QCOMPARE(f.engine.playback.periodMs, 1000);
        QCOMPARE(f.window->Playhead()->pollMs(), 10);  // the first tick may come any time
        Tick(f);
        QCOMPARE(f.window->Playhead()->pollMs(), 970);
        f.window->Playhead()->Update();  // the rest is over, no tick yet
        QCOMPARE(f.window->Playhead()->pollMs(), 10);
        f.engine.playhead.outputLatencyUs = 60'000'000;  // struck, not heard yet: keep looking
        Tick(f);
        QCOMPARE(f.window->Playhead()->pollMs(), 10);
        f.window->DispatchCommand(kStopButton);
        QCOMPARE(f.window->Playhead()->pollMs(), 0);
    }

    // The window while playing (the mark on the second cell) and a chord cell's tooltip, saved
    // for a person to look at; the marked cell's face has the highlight colour, the others white.
    void grabsWhilePlayingAndATooltip() {
        ShellFixture f;
        SetCodes(f);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->DispatchCommand(kPlayButton);
        Tick(f);
        Tick(f);
        const QImage playing = f.window->grab().toImage();
        QVERIFY(playing.save(ArtifactFolder() + "/main_window_playing.png"));
        QCOMPARE(QColor(playing.pixel(120 + 45, 20 + 6)), QColor(kPlayheadColour));
        QCOMPARE(QColor(playing.pixel(20 + 45, 20 + 6)), QColor(Qt::white));
        f.window->DispatchCommand(kStopButton);
        const QImage stopped = f.window->grab().toImage();
        QCOMPARE(QColor(stopped.pixel(120 + 45, 20 + 6)), QColor(Qt::white));

        QWidget* cell = f.window->Control(kFirstChordCell);
        QCOMPARE(cell->toolTip(), QString::fromUtf8("主調 I\nC\nC3 C4 E4 G4"));
        QToolTip::showText(cell->mapToGlobal(QPoint(45, 14)), cell->toolTip(), cell);
        QTRY_VERIFY(QToolTip::isVisible());
        QWidget* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible()) tip = top;
        }
        QVERIFY(tip != nullptr);
        QVERIFY(tip->grab().save(ArtifactFolder() + "/chord_cell_tooltip.png"));
        QToolTip::hideText();
    }
};

QTEST_MAIN(PlayheadTest)
#include "playhead_qtest.moc"
