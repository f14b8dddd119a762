// The main window's keys, typed as a user types them: Space plays and stops wherever the focus
// is, the file keys run their commands, Ctrl+Z and Ctrl+Y undo and redo each kind of change, and
// no key acts while a dialog is open.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <tuple>

#include "playback/ticks.h"
#include "shell_fixture.h"
#include "themefile/theme_file.h"
#include "widgets/fonts.h"

namespace {

void SetTwoChords(ShellFixture& f) {
    SlotText(f.engine.doc, 0).set("O1/0");
    SlotText(f.engine.doc, 1).set("O5/0");
}

// Typed as the keyboard delivers it: to the focus widget, else to the active window.
void Press(ShellFixture& f, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : f.window.get(), key, modifiers);
}

void Click(ShellFixture& f, int id) {
    QWidget* control = f.window->Control(id);
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

// Every cell text and the check box, as the window shows them.
QStringList Shown(ShellFixture& f) {
    QStringList shown;
    for (const ControlPlace& entry : kMainControls) {
        if (auto* label = qobject_cast<QLabel*>(f.window->Control(entry.id))) {
            shown << label->text();
        }
    }
    shown << (f.CheckBox()->isChecked() ? "checked" : "unchecked");
    return shown;
}

// What went out, without the times: (status, data1, data2); a status 0 is a reset.
std::vector<std::tuple<int, int, int>> Wire(ShellFixture& f) {
    std::vector<std::tuple<int, int, int>> wire;
    for (const RecordedMessage& m : f.Messages()) wire.emplace_back(m.status, m.data1, m.data2);
    return wire;
}

std::string Document(const ShellFixture& f) {
    return ThemeFileText(f.engine.doc);
}

DialogChoice Choice(DialogEdit edit, std::optional<int> value, Part part = Part::Bass) {
    DialogChoice choice;
    choice.edit = edit;
    choice.value = value;
    choice.part = part;
    return choice;
}

DialogChoice ChordChoice(int slotCode, const char* code) {
    DialogChoice choice = Choice(DialogEdit::Chord, std::nullopt);
    choice.slotCode = slotCode;
    choice.code.set(code);
    return choice;
}

}  // namespace

Q_DECLARE_METATYPE(std::optional<DialogChoice>)

class WindowKeysTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Space sends what 再生 and then 停止 send, also after a click on a button, which takes no
    // focus and so is not pressed again.
    void spaceTwicePlaysThenStops() {
        ShellFixture byKey;
        ShellFixture byButton;
        for (ShellFixture* f : {&byKey, &byButton}) {
            SetTwoChords(*f);
            QVERIFY(f->ShowActive());
            Click(*f, kTrebleProgramUp);
            QVERIFY(QApplication::focusWidget() == nullptr);
            f->ClearMessages();
        }
        QVERIFY(byKey.ShowActive());  // the keys go to the active window only
        Press(byKey, Qt::Key_Space);
        byButton.window->DispatchCommand(kPlayButton);
        QCOMPARE(byKey.engine.playback.playing, 1);
        QVERIFY(byKey.timer.tick() == &BlockTickEntry);
        QCOMPARE(Wire(byKey), Wire(byButton));
        QCOMPARE(byKey.CellText(kTrebleProgramCell), QString("002"));  // "+" not pressed again
        byKey.timer.Fire();
        byButton.timer.Fire();
        QVERIFY(!byKey.Strikes().empty());

        Press(byKey, Qt::Key_Space);
        byButton.window->DispatchCommand(kStopButton);
        QCOMPARE(byKey.engine.playback.playing, 0);
        QVERIFY(!byKey.timer.armed());
        QCOMPARE(Wire(byKey), Wire(byButton));
    }

    void fileKeysRunTheirCommands() {
        ShellFixture f;
        QVERIFY(f.ShowActive());
        Press(f, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.saveMemorySeen.size(), std::size_t(1));
        Press(f, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(f.openMemorySeen.size(), std::size_t(1));
        QVERIFY(f.window->isVisible());
        Press(f, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!f.window->isVisible());
        QVERIFY(!f.engine.midi.open);
    }

    // With a real modal dialog up, typing goes to the dialog and the window's keys do nothing,
    // also when the key events are sent to the main window itself.
    void noKeyActsWhileADialogIsOpen_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+Z")
            << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier);
    }
    void noKeyActsWhileADialogIsOpen() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ShellFixture f;
        QVERIFY(f.ShowActive());
        // One step to undo, then undone, so that both Ctrl+Z and Ctrl+Y would change something.
        f.dialogChoice = ChordChoice(10, "O4/0");
        f.window->DispatchCommand(1001);
        f.dialogChoice = ChordChoice(11, "O5/0");
        f.window->DispatchCommand(1002);
        f.window->UndoCommand();
        const std::string document = Document(f);
        const std::size_t dialogsBefore = f.dialogs.size();
        f.ClearMessages();

        f.dialogChoice = std::nullopt;
        f.insideDialog = [&](const DialogContext& context) {
            QDialog dialog(context.owner);
            QTimer::singleShot(0, [&] {
                for (QWidget* target :
                     {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(f.window.get())}) {
                    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
                }
                dialog.reject();
            });
            dialog.exec();
        };
        f.window->DispatchCommand(kKeyCell);
        QCOMPARE(f.dialogs.size(), dialogsBefore + 1);
        QCOMPARE(f.saveMemorySeen.size() + f.openMemorySeen.size(), std::size_t(0));
        QVERIFY(!f.timer.armed());
        QVERIFY(f.window->isVisible());
        QCOMPARE(Document(f), document);
        QVERIFY(f.Messages().empty());
    }

    // Each kind of change through the window is one step: Ctrl+Z gives back the document and
    // the cells before it, Ctrl+Y and Ctrl+Shift+Z the ones after it.
    void undoAndRedoEachKindOfChange_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<std::optional<DialogChoice>>("choice");
        QTest::newRow("first chord cell") << 1001 << std::optional(ChordChoice(10, "O57/1"));
        QTest::newRow("last chord cell") << 1016 << std::optional(ChordChoice(81, "D2/0"));
        QTest::newRow("key") << int(kKeyCell) << std::optional(Choice(DialogEdit::Key, 14));
        QTest::newRow("meter") << int(kMeterCell) << std::optional(Choice(DialogEdit::Meter, 3));
        QTest::newRow("tempo") << int(kTempoCell) << std::optional(Choice(DialogEdit::Tempo, 77));
        QTest::newRow("bass instrument")
            << int(kBassProgramCell) << std::optional(Choice(DialogEdit::Program, 32, Part::Bass));
        QTest::newRow("treble instrument")
            << int(kTrebleProgramCell)
            << std::optional(Choice(DialogEdit::Program, 40, Part::Treble));
        QTest::newRow("range") << int(kRangeCell) << std::optional(Choice(DialogEdit::Range, 67));
        QTest::newRow("treble velocity")
            << int(kTrebleVelocityCell)
            << std::optional(Choice(DialogEdit::Velocity, 90, Part::Treble));
        QTest::newRow("bass velocity")
            << int(kBassVelocityCell)
            << std::optional(Choice(DialogEdit::Velocity, 45, Part::Bass));
        QTest::newRow("bass +") << int(kBassProgramUp) << std::optional<DialogChoice>();
        QTest::newRow("treble +") << int(kTrebleProgramUp) << std::optional<DialogChoice>();
        QTest::newRow("check box") << int(kArpeggioCheckBox) << std::optional<DialogChoice>();
    }
    void undoAndRedoEachKindOfChange() {
        QFETCH(int, id);
        QFETCH(std::optional<DialogChoice>, choice);
        ShellFixture f;
        QVERIFY(f.ShowActive());
        f.engine.doc.bassProgram.set("7");  // so that "-" would also be a change
        f.engine.doc.trebleProgram.set("7");
        f.window->RefreshDisplay();
        f.dialogChoice = choice;
        const QStringList shownBefore = Shown(f);
        Click(f, id);
        f.window->DispatchCommand(1);  // an id without a command records nothing
        const std::string after = Document(f);
        const QStringList shownAfter = Shown(f);
        QVERIFY(shownAfter != shownBefore);

        // Play, stop and save between are no steps of their own.
        Press(f, Qt::Key_Space);
        Press(f, Qt::Key_Space);
        Press(f, Qt::Key_S, Qt::ControlModifier);
        Press(f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Shown(f), shownBefore);
        Press(f, Qt::Key_Z, Qt::ControlModifier);  // nothing older
        QCOMPARE(Shown(f), shownBefore);
        Press(f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Document(f), after);
        QCOMPARE(Shown(f), shownAfter);
        Press(f, Qt::Key_Z, Qt::ControlModifier);
        Press(f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Document(f), after);
    }

    // While playing, Ctrl+Z after a confirmed chord sends what confirming the old chord again
    // sends, the cell shows it again and the next tick plays it; a new change drops the redo.
    void undoingAChordWhilePlayingSoundsAsConfirmingTheOldOne() {
        ShellFixture byKey;
        ShellFixture byHand;
        for (ShellFixture* f : {&byKey, &byHand}) {
            SetTwoChords(*f);
            QVERIFY(f->ShowActive());
            f->window->DispatchCommand(kPlayButton);
            f->timer.Fire();
            f->timer.Fire();
            f->dialogChoice = ChordChoice(10, "O4/0");
            f->window->DispatchCommand(1001);
            QCOMPARE(f->CellText(1001), QString("IV"));
            f->ClearMessages();
        }
        QVERIFY(byKey.ShowActive());
        Press(byKey, Qt::Key_Z, Qt::ControlModifier);
        byHand.dialogChoice = ChordChoice(10, "O1/0");
        byHand.window->DispatchCommand(1001);
        QCOMPARE(byKey.CellText(1001), QString("I"));
        QCOMPARE(Document(byKey), Document(byHand));
        QVERIFY(!byKey.Messages().empty());
        QCOMPARE(Wire(byKey), Wire(byHand));
        QCOMPARE(byKey.timer.id(), byHand.timer.id());
        for (int tick = 0; tick < 16; ++tick) {
            byKey.timer.Fire();
            byHand.timer.Fire();
        }
        QCOMPARE(Wire(byKey), Wire(byHand));

        // A new change after the undo: nothing left to redo.
        byKey.dialogChoice = ChordChoice(11, "O2/0");
        byKey.window->DispatchCommand(1002);
        const std::string changed = Document(byKey);
        Press(byKey, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Document(byKey), changed);
    }
};

QTEST_MAIN(WindowKeysTest)
#include "window_keys_qtest.moc"
