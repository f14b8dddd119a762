// The instrument dialog over a recording engine: the preview on channel 4 and the stored program.
#include <QListWidget>
#include <QTimer>

#include "dialog_bench.h"
#include "dialogs/instrument_dialog.h"
#include "widgets/fonts.h"

namespace {

// The row is scrolled into view first because visualItemRect gives viewport coordinates, and a row
// outside the visible part would put the click outside the viewport. The click goes to the
// viewport, the widget that takes an item view's mouse input.
void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    list->scrollToItem(list->item(row));
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

// Does not scroll: the row must already be visible, as it is after ClickRow on the same row.
void DoubleClickRow(QListWidget* list, int row) {
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// What choosing row 40 sends with the default range note 60: a release, the program change, the
// strike at velocity 80. Status 0x93 is a note on channel 4, and velocity 0 lets it go. The
// release comes first even when no preview has sounded yet. The program byte counts from 0, so the
// item "041 - Violin" is sent as 40.
const std::vector<Message> kViolinPreview = {{0x93, 60, 0}, {0xC3, 40, 0}, {0x93, 60, 80}};

}  // namespace

// Each test builds its own DialogBench, so documents and recorded messages start fresh. Clicks and
// keys drive a real dialog, bench.messages() shows what reached the engine, and the document
// changes only once the dialog's choice goes through bench.apply.
class InstrumentDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    // Stored programs count from 1 and rows from 0, so "33" selects row 32. A row of -1 stands for
    // no selection. The bass and treble columns differ in each case, so a dialog that read the
    // other part's field would select a different row.
    void opensWithTheStoredProgramSelectedAndSilent_data() {
        QTest::addColumn<int>("selector");
        QTest::addColumn<QString>("bass");
        QTest::addColumn<QString>("treble");
        QTest::addColumn<int>("row");
        QTest::newRow("treble 1") << 2 << "33"
                                  << "1" << 0;
        QTest::newRow("bass 33") << 1 << "33"
                                 << "1" << 32;
        QTest::newRow("treble 128") << 2 << "1"
                                    << "128" << 127;
        // 0 and 129 lie just outside 1 to 128. They must leave the list without a selection rather
        // than move to the nearest row.
        QTest::newRow("bass 0 from a file") << 1 << "0"
                                            << "1" << -1;
        QTest::newRow("treble 129 from a file") << 2 << "1"
                                                << "129" << -1;
    }
    void opensWithTheStoredProgramSelectedAndSilent() {
        QFETCH(int, selector);
        QFETCH(QString, bass);
        QFETCH(QString, treble);
        QFETCH(int, row);
        DialogBench bench;
        bench.engine.doc.bassProgram.set(bass.toStdString());
        bench.engine.doc.trebleProgram.set(treble.toStdString());
        InstrumentDialog dialog(bench.context, selector == 1 ? Part::Bass : Part::Treble);
        dialog.show();
        QListWidget* list = dialog.list();
        QCOMPARE(list->count(), 128);
        QCOMPARE(list->item(0)->text(), QString("001 - Acoustic Piano"));
        QCOMPARE(list->item(127)->text(), QString("128 - Gunshot"));
        QCOMPARE(dialog.selectedIndex(), row < 0 ? std::nullopt : std::optional<int>(row));
        // Setting the opening selection must not count as a choice, or the preview would sound as
        // soon as the dialog opens.
        QVERIFY(bench.messages().empty());
    }

    // Only a change of the selected row sounds a preview, whether it comes from the mouse or the
    // keyboard.
    void selectionChangePreviewsOnChannelFour() {
        DialogBench bench;
        InstrumentDialog dialog(bench.context, Part::Treble);
        dialog.show();
        // The click position comes from the laid-out list, so the test waits until the window is
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ClickRow(dialog.list(), 40);
        QCOMPARE(dialog.list()->item(40)->text(), QString("041 - Violin"));
        QCOMPARE(bench.messages(), kViolinPreview);

        // Clicking the selected item again changes nothing; the keyboard moves on.
        bench.clearMessages();
        ClickRow(dialog.list(), 40);
        QVERIFY(bench.messages().empty());
        QTest::keyClick(dialog.list(), Qt::Key_Down);
        QCOMPARE(bench.messages(),
                 (std::vector<Message>{{0x93, 60, 0}, {0xC3, 41, 0}, {0x93, 60, 80}}));
        QCOMPARE(Text(bench.engine.doc.trebleProgram), QString("1"));  // nothing stored yet
    }

    // The range note replaces 60 in both the release and the strike. The dialog edits the bass
    // here, yet the preview still goes out on channel 4: row 3 gives 0xC3 with program 3.
    void previewPlaysTheRangeNote() {
        DialogBench bench;
        bench.engine.doc.rangeNote.set("45");
        InstrumentDialog dialog(bench.context, Part::Bass);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ClickRow(dialog.list(), 3);
        QCOMPARE(bench.messages(),
                 (std::vector<Message>{{0x93, 45, 0}, {0xC3, 3, 0}, {0x93, 45, 80}}));
    }

    // The first click selects row 40 and scrolls it into view. The double click then finds the row
    // already selected, so it adds no new strike, only the release of note 60.
    void doubleClickStopsThePreviewAndStaysOpen() {
        DialogBench bench;
        InstrumentDialog dialog(bench.context, Part::Treble);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ClickRow(dialog.list(), 40);
        bench.clearMessages();
        DoubleClickRow(dialog.list(), 40);
        QCOMPARE(bench.messages(), (std::vector<Message>{{0x93, 60, 0}}));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.selectedIndex(), std::optional<int>(40));
    }

    // In a list with single selection, Qt by default deselects a selected row on a control click.
    // Row 0 is selected from the default program "1", and it must stay selected without a preview.
    void controlClickKeepsTheSelection() {
        DialogBench bench;
        InstrumentDialog dialog(bench.context, Part::Treble);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ClickRow(dialog.list(), 0, Qt::ControlModifier);
        QCOMPARE(dialog.selectedIndex(), std::optional<int>(0));
        QVERIFY(bench.messages().empty());
    }

    // Selector 1 is the bass and 2 the treble. The program change goes to the part's own channel,
    // not the preview's: 0xC0 is channel 1 for the treble, 0xC1 channel 2 for the bass.
    void okStoresTheProgramAndSendsItsChange_data() {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("programStatus");
        QTest::newRow("treble, cell 1022") << 2 << 0xC0;
        QTest::newRow("bass, cell 1021") << 1 << 0xC1;
    }
    void okStoresTheProgramAndSendsItsChange() {
        QFETCH(int, selector);
        QFETCH(int, programStatus);
        DialogBench bench;
        InstrumentDialog dialog(bench.context, selector == 1 ? Part::Bass : Part::Treble);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ClickRow(dialog.list(), 40);
        ClickControl(dialog, kInstrumentOk);
        bench.apply(dialog.choice());

        QVERIFY(!dialog.isVisible());
        // The two references let one body check both parts: the edited field must take the new
        // program, while the other keeps its default "1".
        const FieldText& edited =
            selector == 1 ? bench.engine.doc.bassProgram : bench.engine.doc.trebleProgram;
        const FieldText& other =
            selector == 1 ? bench.engine.doc.trebleProgram : bench.engine.doc.bassProgram;
        QCOMPARE(Text(edited), QString("41"));
        QCOMPARE(Text(other), QString("1"));
        // Preview, then the reset (which releases the sounding preview), the release, the change.
        std::vector<Message> expected = kViolinPreview;
        // The release before the reset is there because the preview still sounds. The one after it
        // is sent in any case, as okWithoutASelectionKeepsTheProgram shows with no preview. The
        // stored "41" goes out as 40.
        expected.insert(expected.end(),
                        {{0x93, 60, 0}, kReset, {0x93, 60, 0}, {programStatus, 40, 0}});
        QCOMPARE(bench.messages(), expected);
        QCOMPARE(bench.refreshes, 1);
    }

    // Program "0" selects no row, so OK has nothing to store and sends no program change. The
    // reset, the release and the refresh still happen, and the text from the file stays as it was.
    void okWithoutASelectionKeepsTheProgram() {
        DialogBench bench;
        bench.engine.doc.bassProgram.set("0");
        InstrumentDialog dialog(bench.context, Part::Bass);
        dialog.show();
        ClickControl(dialog, kInstrumentOk);
        bench.apply(dialog.choice());
        QCOMPARE(Text(bench.engine.doc.bassProgram), QString("0"));
        QCOMPARE(bench.messages(), (std::vector<Message>{kReset, {0x93, 60, 0}}));
        QCOMPARE(bench.refreshes, 1);
    }

    // Two rows are previewed, but only the last strike still sounds, so Cancel sends one release.
    // There is no reset, program change or refresh, and both stored programs stay.
    void cancelOnlySilencesThePreview() {
        DialogBench bench;
        bench.engine.doc.bassProgram.set("33");
        InstrumentDialog dialog(bench.context, Part::Bass);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ClickRow(dialog.list(), 40);
        ClickRow(dialog.list(), 73);
        bench.clearMessages();
        ClickControl(dialog, kInstrumentCancel);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(bench.messages(), (std::vector<Message>{{0x93, 60, 0}}));
        QCOMPARE(Text(bench.engine.doc.bassProgram), QString("33"));
        QCOMPARE(Text(bench.engine.doc.trebleProgram), QString("1"));
        QCOMPARE(bench.refreshes, 0);
    }

    void runEntryOpensTheTemplate() {
        DialogBench bench;
        // RunInstrumentDialog blocks in a modal loop, so the timer is queued first and fires
        // inside that loop. The function must close the dialog, here with OK, for the run call to
        // return.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<InstrumentDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->windowTitle(), QString("音色選択"));
            // Row 56 is chosen without the mouse and is stored as "57".
            dialog->list()->setCurrentRow(56);
            ClickControl(*dialog, kInstrumentOk);
        });
        bench.apply(RunInstrumentDialog(bench.context, Part::Treble));
        QCOMPARE(Text(bench.engine.doc.trebleProgram), QString("57"));
    }
};

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(InstrumentDialogTest)
#include "instrument_dialog_qtest.moc"
