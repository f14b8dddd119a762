// The key, meter and range dialogs over a recording engine.
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "dialog_bench.h"
#include "dialogs/choice_dialog.h"
#include "playback/control.h"
#include "widgets/fonts.h"

namespace {

// The ids of the checked radios, in template order.
QList<int> CheckedRadios(const TemplateDialog& dialog) {
    QList<int> checked;
    // Walking the template rather than the widget tree fixes the order of the result. A control
    // that is no radio button casts to null and is passed over.
    for (const DialogControl& item : dialog.dialogTemplate().controls) {
        auto* radio = qobject_cast<QRadioButton*>(dialog.control(item.id));
        if (radio != nullptr && radio->isChecked()) checked.append(item.id);
    }
    return checked;
}

// Takes the same names as FieldNamed, so one "dialog" column picks both the dialog and its field.
// Every name other than key and meter falls through to range.
const ChoiceDialogKind& KindNamed(const QString& name) {
    if (name == "key") return kKeyChoice;
    if (name == "meter") return kMeterChoice;
    return kRangeChoice;
}

// Returns a reference into the document passed in, so set() on the result changes the bench's own
// document.
FieldText& FieldNamed(ThemeDocument& doc, const QString& name) {
    if (name == "key") return doc.key;
    if (name == "meter") return doc.meter;
    return doc.rangeNote;
}

}  // namespace

// Each test builds its own DialogBench, clicks through a dialog and hands the dialog's choice to
// bench.apply; the stored field, the messages and the refresh count are read after that. Slots
// ending in _data supply the rows for the slot of the same name.
class ChoiceDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    // An empty list in the last column means that no radio may be checked, not even a nearest one
    // or a default.
    void opensWithTheStoredValueChecked_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("checked");
        QTest::newRow("key 9, A major") << "key"
                                        << "9" << QList<int>{1446};
        QTest::newRow("key 12, A minor") << "key"
                                         << "12" << QList<int>{1458};
        // Radio ids do not follow the stored values: 5 sits at 1456, while the larger 9 sits at
        // 1446.
        QTest::newRow("key 5, F major at the bottom") << "key"
                                                      << "5" << QList<int>{1456};
        // Minor keys follow the twelve major ones and count semitones up from A at 12: 15 - 12 =
        // 3, and three semitones above A is C.
        QTest::newRow("key 15, C minor") << "key"
                                         << "15" << QList<int>{1467};
        // The first value past both sets of twelve, 0 to 11 and 12 to 23.
        QTest::newRow("key 24 has no radio") << "key"
                                             << "24" << QList<int>{};
        // In the meter rows the value is the radio's id less 1503: 1511 - 1503 = 8.
        QTest::newRow("meter 8, 4 / 4") << "meter"
                                        << "8" << QList<int>{1511};
        QTest::newRow("meter 2, 6 / 4") << "meter"
                                        << "2" << QList<int>{1505};
        QTest::newRow("meter 10 has no radio") << "meter"
                                               << "10" << QList<int>{};
        QTest::newRow("range 60, C4") << "range"
                                      << "60" << QList<int>{1814};
        // Stored ranges are MIDI note numbers, with C4 at 60: B7 is 12 * (7 + 1) + 11 = 107.
        QTest::newRow("range 107, B7") << "range"
                                       << "107" << QList<int>{1865};
        QTest::newRow("range 61 is no natural note") << "range"
                                                     << "61" << QList<int>{};
    }
    void opensWithTheStoredValueChecked() {
        QFETCH(QString, dialog);
        QFETCH(QString, stored);
        QFETCH(QList<int>, checked);
        DialogBench bench;
        // The field must be set before the dialog is built. The dialog is never shown here, so its
        // constructor alone has to check the radio.
        FieldNamed(bench.engine.doc, dialog).set(stored.toStdString());
        ChoiceDialog choice(bench.context, KindNamed(dialog));
        QCOMPARE(CheckedRadios(choice), checked);
    }

    // Major and minor keys exclude each other although they are separate sets of radios. The
    // chosen value follows the click at once, before OK is pressed.
    void oneGroupPerDialog() {
        DialogBench bench;
        ChoiceDialog key(bench.context, kKeyChoice);  // stored 0: ハ major
        key.show();
        ClickControl(key, 1467);  // ハ minor clears the major radio
        QCOMPARE(CheckedRadios(key), QList<int>{1467});
        QCOMPARE(key.chosenValue(), std::optional<int>(15));
    }

    void keyOkStoresAndRebuilds() {
        DialogBench bench;
        // Gives the first half-bar entry a chord to resolve, so that the rebuild under the new key
        // can be seen in resolved[0] below.
        bench.engine.doc.firstHalves[0].set("O1/0");
        ChoiceDialog dialog(bench.context, kKeyChoice);
        dialog.show();
        ClickControl(dialog, 1446);  // A major
        ClickControl(dialog, kKeyOk);
        bench.apply(dialog.choice());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Text(bench.engine.doc.key), QString("9"));
        QCOMPARE(BesidesPreview(bench.messages()), std::vector<Message>{kReset});
        QCOMPARE(bench.refreshes, 1);
        // The remainder drops the octave and leaves the pitch class: an A such as 57 gives 57 % 12
        // = 9.
        QCOMPARE(int(bench.engine.resolved[0].chord[0]) % 12, 9);  // the tonic triad on A
    }

    // Values that no radio stands for, so the dialog opens with nothing checked and OK is pressed
    // in that state.
    void okWithoutAChoiceKeepsTheValueAndRunsTheSequence_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("stored");
        QTest::newRow("key 30") << "key"
                                << "30";
        QTest::newRow("meter 11") << "meter"
                                  << "11";
        QTest::newRow("range 61") << "range"
                                  << "61";
    }
    void okWithoutAChoiceKeepsTheValueAndRunsTheSequence() {
        QFETCH(QString, dialog);
        QFETCH(QString, stored);
        DialogBench bench;
        FieldNamed(bench.engine.doc, dialog).set(stored.toStdString());
        ChoiceDialog choice(bench.context, KindNamed(dialog));
        choice.show();
        ClickControl(choice, KindNamed(dialog).okId);
        bench.apply(choice.choice());
        QVERIFY(!choice.isVisible());
        QCOMPARE(Text(FieldNamed(bench.engine.doc, dialog)), stored);
        QCOMPARE(bench.refreshes, 1);
        // The meter's sequence resets the output only while an arpeggio plays.
        const std::vector<Message> expected =
            dialog == "meter" ? std::vector<Message>{} : std::vector<Message>{kReset};
        // No radio was clicked, so the whole message list is compared, without the BesidesPreview
        // filter.
        QCOMPARE(bench.messages(), expected);
    }

    void rangeOkStoresAndPlacesTheFrame_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("expected");
        QTest::newRow("A2") << 1852 << "45";
        QTest::newRow("B7") << 1865 << "107";
        QTest::newRow("C0") << 1810 << "12";
    }
    void rangeOkStoresAndPlacesTheFrame() {
        QFETCH(int, radio);
        QFETCH(QString, expected);
        DialogBench bench;
        ChoiceDialog dialog(bench.context, kRangeChoice);
        dialog.show();
        ClickControl(dialog, radio);
        ClickControl(dialog, kRangeOk);
        bench.apply(dialog.choice());
        QCOMPARE(Text(bench.engine.doc.rangeNote), expected);
        // The frame starts at the chosen note: its letter holds the note itself.
        const int note = expected.toInt();
        // The chosen note need not be in the first slot, so the whole frame is searched for it.
        bool found = false;
        for (Note frameNote : bench.engine.frame.note) found = found || frameNote == note;
        QVERIFY(found);
        QCOMPARE(BesidesPreview(bench.messages()), std::vector<Message>{kReset});
    }

    // Setting the field directly leaves the frame behind. OK must therefore place the frame even
    // when the chosen value equals the stored one.
    void rangeOkUnchangedPlacesTheFrameAtTheStoredNote() {
        DialogBench bench;
        bench.engine.doc.rangeNote.set("48");  // C3; the frame is still the one of 60
        ChoiceDialog dialog(bench.context, kRangeChoice);
        dialog.show();
        ClickControl(dialog, kRangeOk);
        bench.apply(dialog.choice());
        QCOMPARE(int(bench.engine.frame.note[0]), 48);
    }

    void meterOkWhileStoppedRebuildsThePatternAndArmsNothing() {
        DialogBench bench;
        ChoiceDialog dialog(bench.context, kMeterChoice);
        dialog.show();
        ClickControl(dialog, 1512);  // 12 / 8
        ClickControl(dialog, kMeterOk);
        bench.apply(dialog.choice());
        QCOMPARE(Text(bench.engine.doc.meter), QString("9"));
        // A fresh bench has zero steps and a zero period, so 12 steps for 12 / 8 and a positive
        // period show that the pattern was rebuilt.
        QCOMPARE(int(bench.engine.pattern.steps), 12);
        QVERIFY(bench.engine.playback.periodMs > 0);
        QVERIFY(!bench.timer.armed());
        QCOMPARE(bench.refreshes, 1);
    }

    void meterOkWhilePlayingArpeggioRearms() {
        DialogBench bench;
        bench.arpeggio = true;
        StartPlayback(bench.engine, true);
        // Counted after playback has started, so that the difference of one below is the dialog's
        // own re-arming. Clearing the messages likewise leaves out those of the start.
        const unsigned armsBefore = bench.timer.armCount();
        bench.clearMessages();
        ChoiceDialog dialog(bench.context, kMeterChoice);
        dialog.show();
        ClickControl(dialog, 1505);  // 6 / 4
        ClickControl(dialog, kMeterOk);
        bench.apply(dialog.choice());
        QCOMPARE(Text(bench.engine.doc.meter), QString("2"));
        QVERIFY(bench.timer.armed());
        QCOMPARE(bench.timer.armCount(), armsBefore + 1);
        QCOMPARE(bench.engine.counters.step, 0);
        QCOMPARE(bench.messages(), std::vector<Message>{kReset});  // the arpeggio starts afresh
        StopPlayback(bench.engine);
    }

    void cancelChangesNothing_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("radio");
        QTest::newRow("key") << "key" << 1469;
        QTest::newRow("meter") << "meter" << 1503;
        QTest::newRow("range") << "range" << 1852;
    }
    void cancelChangesNothing() {
        QFETCH(QString, dialog);
        QFETCH(int, radio);
        DialogBench bench;
        const QString before = Text(FieldNamed(bench.engine.doc, dialog));
        // A copy, not a reference: it has to keep the notes from before the dialog for the
        // comparison at the end.
        const PitchFrame frameBefore = bench.engine.frame;
        ChoiceDialog choice(bench.context, KindNamed(dialog));
        choice.show();
        ClickControl(choice, radio);
        ClickControl(choice, KindNamed(dialog).cancelId);
        QVERIFY(!choice.isVisible());
        QCOMPARE(Text(FieldNamed(bench.engine.doc, dialog)), before);
        QVERIFY(BesidesPreview(bench.messages()).empty());
        QCOMPARE(bench.refreshes, 0);
        // Period and steps still at zero show that the meter's sequence never ran.
        QCOMPARE(bench.engine.playback.periodMs, 0);
        QCOMPARE(int(bench.engine.pattern.steps), 0);
        QVERIFY(std::equal(std::begin(frameBefore.note), std::end(frameBefore.note),
                           std::begin(bench.engine.frame.note)));
    }

    void runEntriesOpenTheirTemplates() {
        DialogBench bench;
        const struct {
            std::optional<DialogChoice> (*run)(const DialogContext&);
            const char* caption;
            int radio;
            int ok;
        } entries[] = {{RunKeyDialog, "調選択", 1444, kKeyOk},
                       {RunMeterDialog, "拍子選択", 1508, kMeterOk},
                       {RunRangeDialog, "音程選択", 1838, kRangeOk}};
        for (const auto& entry : entries) {
            // The run function blocks in the dialog's own event loop, so the clicks are queued
            // before the call and fire inside it. The reference to entry stays valid because the
            // call returns within the same pass.
            QTimer::singleShot(0, [&entry] {
                auto* dialog = qobject_cast<ChoiceDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog != nullptr);
                QCOMPARE(dialog->windowTitle(), QString::fromUtf8(entry.caption));
                ClickControl(*dialog, entry.radio);
                ClickControl(*dialog, entry.ok);
            });
            bench.apply(entry.run(bench.context));
        }
        // The three dialogs share one bench, so every choice must survive the later ones and the
        // refreshes add up to 3. For example, meter radio 1508 stores 1508 - 1503 = 5.
        QCOMPARE(Text(bench.engine.doc.key), QString("7"));
        QCOMPARE(Text(bench.engine.doc.meter), QString("5"));
        QCOMPARE(Text(bench.engine.doc.rangeNote), QString("65"));
        QCOMPARE(bench.refreshes, 3);
    }
};

// Supplies main() with the QApplication that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ChoiceDialogsTest)
#include "choice_dialogs_qtest.moc"
