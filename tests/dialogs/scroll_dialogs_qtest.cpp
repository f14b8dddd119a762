// The tempo and velocity dialogs over a recording engine.
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>

#include "dialog_bench.h"
#include "dialogs/scroll_value_dialog.h"
#include "playback/control.h"
#include "widgets/fonts.h"

namespace {

// Clicks a part of the scroll bar (an arrow or the trough beside the thumb) with the mouse.
void ClickBar(QScrollBar* bar, QStyle::SubControl part) {
    // The style works out where each part lies from this option, so it must carry the bar's
    // present range, position and steps. It is filled by hand because QScrollBar::initStyleOption
    // is protected. Reading the bar anew on each call matters, since the trough parts change as
    // the thumb moves.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    const QRect rect = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    // The trough beside the thumb has no area when the thumb stands at that end, so there would be
    // nothing to click. A failure here returns only from this helper; the calling test runs on but
    // is marked failed.
    QVERIFY(rect.isValid());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Any name but "tempo" gives the velocity kind, so a misspelt name in a data row would silently
// test velocity.
const ScrollDialogKind& KindNamed(const QString& name) {
    return name == "tempo" ? kTempoScroll : kVelocityScroll;
}

}  // namespace

// Tempo and velocity share one dialog class that differs by its ScrollDialogKind, so most tests
// take the kind's name from a data table and run the same body for both. The main difference is at
// the ends of the range: tempo stops at 0 and 500, while a velocity that leaves 0 to 127 becomes
// 0.
class ScrollDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    // The thumb is held within the bar's range, 0 to 500 for tempo and 0 to 127 for velocity, and
    // text without digits counts as 0. For velocity 200 the thumb opens at 127, although a step or
    // OK turns that value into 0.
    void opensWithTheStoredValue_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("thumb");
        QTest::newRow("tempo 120") << "tempo"
                                   << "120" << 120;
        QTest::newRow("tempo 600 from a file") << "tempo"
                                               << "600" << 500;
        QTest::newRow("tempo -5 from a file") << "tempo"
                                              << "-5" << 0;
        QTest::newRow("velocity 127") << "velocity"
                                      << "127" << 127;
        QTest::newRow("velocity 200 from a file") << "velocity"
                                                  << "200" << 127;
        QTest::newRow("tempo text without digits") << "tempo"
                                                   << "fast" << 0;
    }
    void opensWithTheStoredValue() {
        QFETCH(QString, dialog);
        QFETCH(QString, stored);
        QFETCH(int, thumb);
        DialogBench bench;
        // Both fields get the same text so that no branch on the kind is needed; the dialog reads
        // the one that belongs to it.
        bench.engine.doc.bpm.set(stored.toStdString());
        bench.engine.doc.trebleVelocity.set(stored.toStdString());
        ScrollValueDialog scroll(bench.context, KindNamed(dialog), Part::Treble);
        QCOMPARE(scroll.scrollBar()->value(), thumb);
        // The label is not corrected to match the thumb: "600" stays "600" while the thumb stands
        // at 500.
        QCOMPARE(scroll.valueLabel()->text(), stored);  // the stored text as it is
        QCOMPARE(scroll.scrollBar()->maximum(), dialog == "tempo" ? 500 : 127);
    }

    // Each request as the bar triggers it, with the label and the thumb after it.
    void requestsFollowTheDialogsRules_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("stored");
        // The slider action travels through the table as a plain int and is cast back before it is
        // triggered.
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("shown");
        using A = QAbstractSlider;
        QTest::newRow("tempo 120 + line right") << "tempo"
                                                << "120" << int(A::SliderSingleStepAdd) << 121;
        // A page is 10: 495 + 10 = 505, which stops at the top of 500.
        QTest::newRow("tempo 495 + page right") << "tempo"
                                                << "495" << int(A::SliderPageStepAdd) << 500;
        QTest::newRow("tempo 0 + line left") << "tempo"
                                             << "0" << int(A::SliderSingleStepSub) << 0;
        QTest::newRow("tempo 120 + page left") << "tempo"
                                               << "120" << int(A::SliderPageStepSub) << 110;
        // The step starts from the stored 600, not from the thumb at 500: 600 - 1 = 599, which is
        // then capped to 500. Starting from the thumb would give 499.
        QTest::newRow("tempo 600 + line left") << "tempo"
                                               << "600" << int(A::SliderSingleStepSub) << 500;
        // A jump to the end of the bar is ignored, so value, label and thumb stay at 250.
        QTest::newRow("tempo 250 + to the left end") << "tempo"
                                                     << "250" << int(A::SliderToMinimum) << 250;
        // 127 + 1 = 128 is past the top, and velocity goes to 0 instead of stopping.
        QTest::newRow("velocity 127 + line right") << "velocity"
                                                   << "127" << int(A::SliderSingleStepAdd) << 0;
        // 5 - 10 = -5 also ends at 0, so leaving the range at either end gives the same result.
        QTest::newRow("velocity 5 + page left") << "velocity"
                                                << "5" << int(A::SliderPageStepSub) << 0;
        // 120 + 10 = 130 becomes 0; it neither stops at 127 nor carries the excess over.
        QTest::newRow("velocity 120 + page right") << "velocity"
                                                   << "120" << int(A::SliderPageStepAdd) << 0;
        QTest::newRow("velocity 126 + line right") << "velocity"
                                                   << "126" << int(A::SliderSingleStepAdd) << 127;
        // 200 - 1 = 199 is still out of range, so even a step down from a too large stored value
        // gives 0.
        QTest::newRow("velocity 200 + line left") << "velocity"
                                                  << "200" << int(A::SliderSingleStepSub) << 0;
    }
    void requestsFollowTheDialogsRules() {
        QFETCH(QString, dialog);
        QFETCH(QString, stored);
        QFETCH(int, action);
        QFETCH(int, shown);
        DialogBench bench;
        bench.engine.doc.bpm.set(stored.toStdString());
        bench.engine.doc.bassVelocity.set(stored.toStdString());
        ScrollValueDialog scroll(bench.context, KindNamed(dialog), Part::Bass);
        // triggerAction takes the path of a real request from the bar. The label, the thumb and
        // the working value are then checked separately, since they must agree after each request.
        scroll.scrollBar()->triggerAction(QAbstractSlider::SliderAction(action));
        QCOMPARE(scroll.valueLabel()->text(), QString::number(shown));
        QCOMPARE(scroll.scrollBar()->value(), shown);
        QCOMPARE(scroll.workingValue(), shown);
    }

    // The same rules through real mouse clicks. The value runs 120, 121 (arrow), 111 (trough), 121
    // (trough), 122 (arrow), then five arrow clicks to 127 and one more to 0.
    void mouseOnTheArrowsAndTroughStepsTheValue() {
        DialogBench bench;
        bench.engine.doc.trebleVelocity.set("120");
        ScrollValueDialog scroll(bench.context, kVelocityScroll, Part::Treble);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QScrollBar* bar = scroll.scrollBar();
        ClickBar(bar, QStyle::SC_ScrollBarAddLine);
        QCOMPARE(scroll.valueLabel()->text(), QString("121"));
        ClickBar(bar, QStyle::SC_ScrollBarSubPage);
        QCOMPARE(scroll.valueLabel()->text(), QString("111"));
        ClickBar(bar, QStyle::SC_ScrollBarAddPage);
        ClickBar(bar, QStyle::SC_ScrollBarAddLine);  // 122
        for (int i = 0; i < 5; ++i) ClickBar(bar, QStyle::SC_ScrollBarAddLine);
        QCOMPARE(scroll.valueLabel()->text(), QString("127"));
        ClickBar(bar, QStyle::SC_ScrollBarAddLine);  // one past the top wraps to 0
        QCOMPARE(scroll.valueLabel()->text(), QString("0"));
        QCOMPARE(bar->value(), 0);
    }

    void draggingShowsEveryValueItPasses() {
        DialogBench bench;
        ScrollValueDialog scroll(bench.context, kTempoScroll, Part::Bass);
        QScrollBar* bar = scroll.scrollBar();
        QStringList shown;
        // With the slider marked as down, setting its position acts as a drag, without the mouse.
        // The label is read after each move, so an update that came only on release would show the
        // wrong list.
        bar->setSliderDown(true);
        for (int position : {121, 122, 180, 499}) {
            bar->setSliderPosition(position);
            shown << scroll.valueLabel()->text();
        }
        // Letting go must keep the last dragged value and not fall back to the opening one.
        bar->setSliderDown(false);
        QCOMPARE(shown, (QStringList{"121", "122", "180", "499"}));
        QCOMPARE(scroll.valueLabel()->text(), QString("499"));
        QCOMPARE(scroll.workingValue(), 499);
    }

    // Selector 0 is for tempo, which has no part; 1 is the treble and 2 the bass. The lineSteps
    // column says how many single steps up come before OK.
    void okStoresTheShownValue_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("selector");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("lineSteps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tempo untouched") << "tempo" << 0 << "120" << 0 << "120";
        QTest::newRow("tempo scrolled") << "tempo" << 0 << "120" << 3 << "123";
        // OK without any scrolling still brings the value into range: tempo 600 is stored as 500,
        // while velocity 200 in the next row is stored as 0, not as the 127 where its thumb opens.
        QTest::newRow("tempo 600 stores 500") << "tempo" << 0 << "600" << 0 << "500";
        QTest::newRow("treble velocity 200 stores 0") << "velocity" << 1 << "200" << 0 << "0";
        QTest::newRow("treble velocity scrolled") << "velocity" << 1 << "100" << 2 << "102";
        QTest::newRow("bass velocity 127 + 1") << "velocity" << 2 << "127" << 1 << "0";
    }
    void okStoresTheShownValue() {
        QFETCH(QString, dialog);
        QFETCH(int, selector);
        QFETCH(QString, stored);
        QFETCH(int, lineSteps);
        QFETCH(QString, expected);
        DialogBench bench;
        // For tempo these references fall to the treble and bass fields but are not used.
        VelocityText& edited =
            selector == 2 ? bench.engine.doc.bassVelocity : bench.engine.doc.trebleVelocity;
        VelocityText& other =
            selector == 2 ? bench.engine.doc.trebleVelocity : bench.engine.doc.bassVelocity;
        // Only the edited field is written, so the other velocity keeps its default 127 and a
        // store to the wrong part would show.
        if (dialog == "tempo")
            bench.engine.doc.bpm.set(stored.toStdString());
        else
            edited.set(stored.toStdString());
        ScrollValueDialog scroll(bench.context, KindNamed(dialog),
                                 selector == 2 ? Part::Bass : Part::Treble);
        scroll.show();
        for (int i = 0; i < lineSteps; ++i)
            scroll.scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        ClickControl(scroll, KindNamed(dialog).okId);
        bench.apply(scroll.choice());

        QVERIFY(!scroll.isVisible());
        QCOMPARE(bench.refreshes, 1);
        if (dialog == "tempo") {
            QCOMPARE(Text(bench.engine.doc.bpm), expected);
            // The period is 0 in a fresh bench, so a value above 0 shows that OK worked it out
            // from the new tempo.
            QVERIFY(bench.engine.playback.periodMs > 0);  // the new step period
            QVERIFY(!bench.timer.armed());                // stopped stays stopped
            QVERIFY(bench.messages().empty());            // no reset for the tempo
        } else {
            QCOMPARE(Text(edited), expected);
            QCOMPARE(Text(other), QString("127"));
            // Velocity takes another path than tempo: it sends a reset and rebuilds the pattern,
            // whose step count is 0 in a fresh bench.
            QCOMPARE(bench.messages(), std::vector<Message>{kReset});
            QCOMPARE(int(bench.engine.pattern.steps), 8);  // rebuilt for the 4 / 4 meter
        }
    }

    void tempoOkWhilePlayingKeepsTheStep() {
        DialogBench bench;
        StartPlayback(bench.engine, false);
        // The step is moved off 0 so that a restart from the beginning would be noticed after OK.
        bench.engine.counters.step = 1;
        const int periodBefore = bench.engine.playback.periodMs;
        ScrollValueDialog scroll(bench.context, kTempoScroll, Part::Bass);
        scroll.show();
        // Twelve pages of 10 take the default tempo from 120 to 240. Twice the tempo must halve
        // the timer's period while the timer stays armed.
        for (int i = 0; i < 12; ++i)
            scroll.scrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(scroll.valueLabel()->text(), QString("240"));
        ClickControl(scroll, kTempoOk);
        bench.apply(scroll.choice());
        QCOMPARE(Text(bench.engine.doc.bpm), QString("240"));
        QVERIFY(bench.timer.armed());
        QCOMPARE(bench.timer.periodMs(), periodBefore / 2);
        QCOMPARE(bench.engine.counters.step, 1);
        StopPlayback(bench.engine);
    }

    // A page step back leaves a changed value waiting in the dialog, 110 for tempo or 117 for
    // velocity, which Cancel must drop.
    void cancelAfterScrollingChangesNothing_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("tempo") << "tempo";
        QTest::newRow("velocity") << "velocity";
    }
    void cancelAfterScrollingChangesNothing() {
        QFETCH(QString, dialog);
        DialogBench bench;
        ScrollValueDialog scroll(bench.context, KindNamed(dialog), Part::Treble);
        scroll.show();
        scroll.scrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        ClickControl(scroll, KindNamed(dialog).cancelId);
        QVERIFY(!scroll.isVisible());
        QCOMPARE(Text(bench.engine.doc.bpm), QString("120"));
        QCOMPARE(Text(bench.engine.doc.trebleVelocity), QString("127"));
        // A period and a step count still at 0 show that neither the tempo's nor the velocity's
        // follow-up work has run.
        QCOMPARE(bench.engine.playback.periodMs, 0);
        QCOMPARE(int(bench.engine.pattern.steps), 0);
        QVERIFY(bench.messages().empty());
        QCOMPARE(bench.refreshes, 0);
    }

    // Each run call blocks until its dialog closes, so the function that operates the dialog is
    // queued just before it. The second must not be queued until the first call has returned, or
    // it would fire inside the tempo dialog and find the wrong title.
    void runEntriesOpenTheirTemplates() {
        DialogBench bench;
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ScrollValueDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->windowTitle(), QString("BPM設定"));
            dialog->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            ClickControl(*dialog, kTempoOk);
        });
        bench.apply(RunTempoDialog(bench.context));
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ScrollValueDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->windowTitle(), QString("音量設定"));
            dialog->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            ClickControl(*dialog, kVelocityOk);
        });
        bench.apply(RunVelocityDialog(bench.context, Part::Bass));
        // One step up from 120 and one step down from 127. The treble velocity stays at 127
        // because the second dialog was opened for the bass.
        QCOMPARE(Text(bench.engine.doc.bpm), QString("121"));
        QCOMPARE(Text(bench.engine.doc.bassVelocity), QString("126"));
        QCOMPARE(Text(bench.engine.doc.trebleVelocity), QString("127"));
    }
};

QTEST_MAIN(ScrollDialogsTest)
#include "scroll_dialogs_qtest.moc"
