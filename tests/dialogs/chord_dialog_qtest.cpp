// The chord dialog over a recording engine.
#include <QRadioButton>
#include <QTimer>

#include "dialog_bench.h"
#include "dialogs/chord_dialog.h"
#include "widgets/fonts.h"

// Drives the chord dialog with mouse clicks and checks what it shows on opening, what OK stores
// and what Cancel leaves alone. A test puts a chord code in a slot of the bench's document, opens
// the dialog on a slot code, clicks, and hands the resulting choice to bench.apply. In the valid
// slot codes used here, the tens digit less one is the index into the halves, and the last digit
// picks the first or the second half. Each test builds its own bench, so no document state carries
// over.
class ChordDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    // Expected ids are in template order, because the test collects checked radios in that order
    // and compares whole lists. In O57/1, O checks 1302, 57 checks the seventh on the fifth degree
    // at 1316 + 4 = 1320, and /1 checks 1323. Code 5/1 has no key part, so nothing in the key
    // group is checked.
    void opensWithTheStoredCodeChecked_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<int>>("checked");
        QTest::newRow("O57/1") << "O57/1" << QList<int>{1302, 1320, 1323};
        QTest::newRow("DR6/0") << "DR6/0" << QList<int>{1306, 1314, 1326};
        QTest::newRow("SR77/3") << "SR77/3" << QList<int>{1307, 1322, 1325};
        QTest::newRow("5/1") << "5/1" << QList<int>{1313, 1323};
        QTest::newRow("empty") << "0" << QList<int>{};
    }
    void opensWithTheStoredCodeChecked() {
        QFETCH(QString, code);
        QFETCH(QList<int>, checked);
        DialogBench bench;
        bench.engine.doc.firstHalves[2].set(code.toStdString());  // slot code 30
        ChordDialog dialog(bench.context, 30);
        QList<int> actual;
        for (const DialogControl& entry : dialog.dialogTemplate().controls) {
            auto* radio = qobject_cast<QRadioButton*>(dialog.control(entry.id));
            if (radio != nullptr && radio->isChecked()) actual.append(entry.id);
        }
        QCOMPARE(actual, checked);
    }

    // The rows for 0 and 5/1 show OK filling in the groups that had nothing checked. In "new
    // choices" the clicks 1306, 1311 and 1325 give DR, 3 and /3. In the last row the clear button
    // outranks the key clicked after it.
    void okStoresTheBuiltCodeAndRebuilds_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unchanged O57/1") << "O57/1" << QList<int>{} << "O57/1";
        QTest::newRow("empty slot gets the defaults") << "0" << QList<int>{} << "O1/0";
        QTest::newRow("5/1 gains the main key") << "5/1" << QList<int>{} << "O5/1";
        QTest::newRow("new choices") << "O57/1" << QList<int>{1306, 1311, 1325} << "DR3/3";
        QTest::newRow("seventh replaces the triad") << "O2/0" << QList<int>{1317} << "O27/0";
        QTest::newRow("clear wins") << "O57/1" << QList<int>{2000, 1303} << "0";
    }
    void okStoresTheBuiltCodeAndRebuilds() {
        QFETCH(QString, stored);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, expected);
        DialogBench bench;
        bench.engine.doc.secondHalves[4].set(stored.toStdString());  // slot code 51, position 9
        ChordDialog dialog(bench.context, 51);
        dialog.show();
        for (int id : clicks) ClickControl(dialog, id);
        ClickControl(dialog, kChordOk);
        bench.apply(dialog.choice());

        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Text(bench.engine.doc.secondHalves[4]), expected);
        QCOMPARE(BesidesPreview(bench.messages()), std::vector<Message>{kReset});
        QCOMPARE(bench.refreshes, 1);
        // The progression was resolved from the new code: a chord for anything but the empty one.
        QCOMPARE(HoldsChord(bench.engine.resolved[9]), expected != "0");
        QCOMPARE(Text(bench.engine.doc.firstHalves[4]), QString("0"));  // the other half
    }

    void radioGroupsAreIndependentAndClearStays() {
        DialogBench bench;
        bench.engine.doc.firstHalves[0].set("O2/1");
        ChordDialog dialog(bench.context, 10);
        dialog.show();
        ClickControl(dialog, 1317);  // Ⅱ7 clears Ⅱ in the same group
        QVERIFY(!dialog.button(1310)->isChecked());
        QVERIFY(dialog.button(1317)->isChecked());
        ClickControl(dialog, 1305);  // a related key leaves degree and inversion
        QCOMPARE(dialog.selection(), (ChordSelection{1305, 1317, 1323, false}));
        ClickControl(dialog, 2000);
        ClickControl(dialog, 2000);  // alone in its group: a second click keeps it checked
        QVERIFY(dialog.button(2000)->isChecked());
        // Checking clear does not uncheck the other groups, so selection() reports their ids
        // together with the flag.
        QCOMPARE(dialog.selection(), (ChordSelection{1305, 1317, 1323, true}));
    }

    void cancelChangesNothing() {
        DialogBench bench;
        bench.engine.doc.firstHalves[2].set("O57/1");
        ChordDialog dialog(bench.context, 30);
        dialog.show();
        ClickControl(dialog, 2000);
        ClickControl(dialog, kChordCancel);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Text(bench.engine.doc.firstHalves[2]), QString("O57/1"));
        QVERIFY(BesidesPreview(bench.messages()).empty());
        QCOMPARE(bench.refreshes, 0);
        // Slot code 30 is position (3 - 1) * 2 + 0 = 4, just as 51 is position 9.
        QVERIFY(!HoldsChord(bench.engine.resolved[4]));  // nothing was rebuilt
    }

    void slotCodeOutsideTheSixteenChecksNothingAndStoresNothing() {
        DialogBench bench;
        bench.engine.doc.firstHalves[0].set("O57/1");
        // The tens digit of 19 is valid, but its last digit is neither 0 nor 1, so the code
        // matches no half.
        ChordDialog dialog(bench.context, 19);
        QCOMPARE(dialog.selection(), ChordSelection{});
        dialog.show();
        ClickControl(dialog, kChordOk);
        bench.apply(dialog.choice());
        for (int p = 0; p < kSlotCount; ++p) {
            QCOMPARE(Text(SlotText(bench.engine.doc, p)), QString(p == 0 ? "O57/1" : "0"));
        }
        QCOMPARE(BesidesPreview(bench.messages()),
                 std::vector<Message>{kReset});  // the sequence still runs
        QCOMPARE(bench.refreshes, 1);
    }

    void runEntryEndsWithItsOwnButtons() {
        DialogBench bench;
        bench.engine.doc.firstHalves[7].set("P6/2");  // slot code 80
        // RunChordDialog blocks in its own event loop, so the clicks have to be queued before the
        // call. The zero timer fires once that loop runs, and the dialog is found as the active
        // modal widget because the test holds no pointer to it.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ChordDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->windowTitle(), QString::fromUtf8("コード選択"));
            // Button 1313 is the fifth-degree triad, so P6/2 becomes P5/2 while key and inversion
            // stay.
            ClickControl(*dialog, 1313);
            ClickControl(*dialog, kChordOk);
        });
        bench.apply(RunChordDialog(bench.context, 80));
        QCOMPARE(Text(bench.engine.doc.firstHalves[7]), QString("P5/2"));
        QCOMPARE(bench.refreshes, 1);
    }
};

QTEST_MAIN(ChordDialogTest)
#include "chord_dialog_qtest.moc"
