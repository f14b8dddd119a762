// The command dispatch of the main window, driven by clicks on its controls.
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include "playback/control.h"
#include "playback/ticks.h"
#include "shell/sound_notice.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

namespace {

// Window thread. A left click in the middle of the control of `id`.
void Click(ShellFixture& f, int id) {
    QWidget* control = f.window->Control(id);
    QVERIFY(control != nullptr);
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

// A C major and a G major slot in measure 1, so that playback strikes something.
void SetTwoChords(ShellFixture& f) {
    SlotText(f.engine.doc, 0).set("O1/0");
    SlotText(f.engine.doc, 1).set("O5/0");
}

using Pairs = std::vector<std::pair<int, int>>;

}  // namespace

Q_DECLARE_METATYPE(std::string)

class CommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // A synthesizer that cannot sound is named in one notice, at the first Play that is silent,
    // and never again in the run; a working one shows none. The notice needs no modal loop.
    void playSaysOnceWhyTheSynthesizerIsSilent() {
        ShellFixture f;
        Click(f, 1201);
        Click(f, 1202);
        QVERIFY(f.notices.empty());
        f.engine.midi.missingSynth = SoundProblem::NoSoundFont;
        Click(f, 1201);
        Click(f, 1202);
        Click(f, 1201);
        QCOMPARE(f.notices.size(), std::size_t(1));
        QCOMPARE(f.notices[0].caption, QString("Sorvanta"));
        QVERIFY(f.notices[0].text.contains("fluid-soundfont-gm"));
        QVERIFY(f.messages.empty());
        QVERIFY(f.timer.armed());  // playback runs all the same
    }

    // A reason that becomes known while the first Play plays (a synthesizer still loading, a
    // server that answers too late) is named then; one that comes after a Stop waits for the
    // next Play.
    void aReasonKnownOnlyWhilePlayingIsNamedThen() {
        ShellFixture f;
        Click(f, 1201);
        QVERIFY(f.notices.empty());
        f.engine.midi.missingSynth = SoundProblem::AudioOutputSilent;
        QTRY_COMPARE(f.notices.size(), std::size_t(1));
        QCOMPARE(f.notices[0].text, SoundProblemText(SoundProblem::AudioOutputSilent));

        ShellFixture g;
        Click(g, 1201);
        Click(g, 1202);
        g.engine.midi.missingSynth = SoundProblem::NoAudioOutput;
        QTest::qWait(300);
        QVERIFY(g.notices.empty());
        Click(g, 1201);
        QCOMPARE(g.notices.size(), std::size_t(1));
    }

    // An output lost while the loop plays is said at once and once per loss, the loop playing on;
    // the notice closes by itself when the synthesizer sounds again, and the next loss is said
    // again, also one that came while stopped, at the next Play. The first silent Play's notice
    // closes too once an output came after all.
    void aLostOutputIsSaidOncePerLossUntilTheSoundIsBack() {
        ShellFixture f;
        Click(f, 1201);
        f.engine.midi.missingSynth = SoundProblem::OutputLost;
        QTRY_COMPARE(f.notices.size(), std::size_t(1));
        QCOMPARE(f.notices[0].text, SoundProblemText(SoundProblem::OutputLost));
        QTest::qWait(300);
        QCOMPARE(f.notices.size(), std::size_t(1));
        QVERIFY(f.timer.armed());
        f.engine.midi.missingSynth = SoundProblem::None;
        QTRY_VERIFY(f.notices[0].box.isNull());
        f.engine.midi.missingSynth = SoundProblem::OutputLost;
        QTRY_COMPARE(f.notices.size(), std::size_t(2));

        Click(f, 1202);
        f.engine.midi.missingSynth = SoundProblem::None;
        QTRY_VERIFY(f.notices[1].box.isNull());
        f.engine.midi.missingSynth = SoundProblem::OutputLost;
        QTest::qWait(300);
        QCOMPARE(f.notices.size(), std::size_t(2));
        Click(f, 1201);
        QTRY_COMPARE(f.notices.size(), std::size_t(3));
        QVERIFY(f.messages.empty());

        ShellFixture g;
        g.engine.midi.missingSynth = SoundProblem::NoAudioOutput;
        Click(g, 1201);
        QCOMPARE(g.notices.size(), std::size_t(1));
        g.engine.midi.missingSynth = SoundProblem::None;
        QTRY_VERIFY(g.notices[0].box.isNull());
    }

    // The real notice returns at once and is up over the window.
    void theRealNoticeLeavesTheWindowGoingOn() {
        QWidget owner;
        owner.show();
        QWidget* shown =
            RealShellSeams().showNotice(&owner, QStringLiteral("Sorvanta"), QStringLiteral("text"));
        QMessageBox* box = owner.findChild<QMessageBox*>();
        QCOMPARE(shown, box);
        QVERIFY(box != nullptr);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QCOMPARE(box->text(), QStringLiteral("text"));
        box->close();
    }

    void cellsOpenTheirDialogWithTheirContext_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<std::string>("dialog");
        QTest::addColumn<int>("argument");
        const int slotCodes[16] = {10, 11, 20, 21, 30, 31, 40, 41, 50, 51, 60, 61, 70, 71, 80, 81};
        for (int p = 0; p < 16; ++p) {
            QTest::addRow("chord %d", 1001 + p) << 1001 + p << std::string("chord") << slotCodes[p];
        }
        QTest::newRow("key") << 1017 << std::string("key") << 0;
        QTest::newRow("meter") << 1018 << std::string("meter") << 0;
        QTest::newRow("tempo") << 1019 << std::string("tempo") << 0;
        QTest::newRow("bass program") << 1021 << std::string("instrument") << 1;
        QTest::newRow("treble program") << 1022 << std::string("instrument") << 2;
        QTest::newRow("range") << 1024 << std::string("range") << 0;
        QTest::newRow("treble velocity") << 1025 << std::string("velocity") << 1;
        QTest::newRow("bass velocity") << 1026 << std::string("velocity") << 2;
    }
    void cellsOpenTheirDialogWithTheirContext() {
        QFETCH(int, id);
        QFETCH(std::string, dialog);
        QFETCH(int, argument);
        ShellFixture f;
        f.CheckBox()->setChecked(true);
        Click(f, id);
        QCOMPARE(f.dialogs.size(), std::size_t(1));
        const OpenedDialog& opened = f.dialogs[0];
        QCOMPARE(opened.name, dialog);
        QCOMPARE(opened.argument, argument);
        QVERIFY(opened.contextDocumentIsOurs);
        QVERIFY(opened.ownerIsTheWindow);
        // The check box was copied before the dialog opened.
        QCOMPARE(opened.arpeggioField, std::string("1"));
        QCOMPARE(f.openMemorySeen.size() + f.saveMemorySeen.size(), std::size_t(0));
        QVERIFY(!f.timer.armed());
    }

    // Every command, also one without an entry, first mirrors the check box into `arpeggio`.
    void everyCommandCopiesTheCheckBoxFirst_data() {
        QTest::addColumn<int>("id");
        for (int id = 1001; id <= 1026; ++id) QTest::addRow("%d", id) << id;
        for (int id : {1200, 1201, 1202, 3000, 3001, 3002, 3003}) QTest::addRow("%d", id) << id;
        for (int id : {0, 1000, 1027, 1199, 1203, 2999, 3004, 65535})
            QTest::addRow("unknown %d", id) << id;
    }
    void everyCommandCopiesTheCheckBoxFirst() {
        QFETCH(int, id);
        ShellFixture f;
        for (bool checked : {true, false}) {
            f.CheckBox()->setChecked(checked);
            f.engine.doc.arpeggio.set("");
            f.window->DispatchCommand(id);
            QCOMPARE(f.engine.doc.arpeggio.view(), std::string_view(checked ? "1" : "0"));
            SendWindowMessage(f.engine,
                              WM_STOPPLAYBACK);  // after Play, so the next round starts stopped
        }
    }

    void programButtonsStepWithinTheirLimits_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<Pairs>("programChanges");
        QTest::newRow("bass up") << 3000 << "1"
                                 << "2"
                                 << "002" << Pairs{{0xC1, 1}};
        QTest::newRow("bass up at 128") << 3000 << "128"
                                        << "128"
                                        << "128" << Pairs{};
        QTest::newRow("bass down at 1") << 3001 << "1"
                                        << "1"
                                        << "001" << Pairs{};
        QTest::newRow("bass down from 128") << 3001 << "128"
                                            << "127"
                                            << "127" << Pairs{{0xC1, 126}};
        QTest::newRow("treble up from 0") << 3002 << "0"
                                          << "1"
                                          << "001" << Pairs{{0xC0, 0}};
        QTest::newRow("treble down at 0") << 3003 << "0"
                                          << "0"
                                          << "000" << Pairs{};
        QTest::newRow("treble up to 128") << 3002 << "127"
                                          << "128"
                                          << "128" << Pairs{{0xC0, 127}};
        QTest::newRow("treble down") << 3003 << "7"
                                     << "6"
                                     << "006" << Pairs{{0xC0, 5}};
    }
    void programButtonsStepWithinTheirLimits() {
        QFETCH(int, id);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, shown);
        QFETCH(Pairs, programChanges);
        ShellFixture f;
        const bool bass = id == 3000 || id == 3001;
        FieldText& stepped = bass ? f.engine.doc.bassProgram : f.engine.doc.trebleProgram;
        FieldText& other = bass ? f.engine.doc.trebleProgram : f.engine.doc.bassProgram;
        stepped.set(before.toStdString());
        other.set("64");
        Click(f, id);
        QCOMPARE(QString::fromStdString(std::string(stepped.view())), after);
        QCOMPARE(other.view(), std::string_view("64"));
        QCOMPARE(f.CellText(bass ? 1021 : 1022), shown);
        QCOMPARE(f.CellText(bass ? 1022 : 1021), QString("064"));
        QCOMPARE(f.ProgramChanges(), programChanges);
        QCOMPARE(f.Resets(), 1);  // always, also at a limit
    }

    void programButtonWhilePlayingSilencesAndKeepsTheTimer() {
        ShellFixture f;
        SetTwoChords(f);
        Click(f, 1201);
        f.timer.Fire();
        const unsigned timerId = f.timer.id();
        f.ClearMessages();
        Click(f, 3002);
        QCOMPARE(f.ProgramChanges(), (Pairs{{0xC0, 1}}));
        QCOMPARE(f.Resets(), 1);
        QCOMPARE(f.timer.id(), timerId);
        QCOMPARE(f.engine.playback.playing, 1);
    }

    void playStartsAndStopStops() {
        ShellFixture f;
        SetTwoChords(f);
        f.engine.doc.bassProgram.set("33");
        f.engine.doc.trebleProgram.set("5");
        Click(f, 1201);
        QCOMPARE(f.engine.playback.playing, 1);
        QVERIFY(f.timer.armed());
        QVERIFY(f.timer.tick() == &BlockTickEntry);
        QCOMPARE(f.timer.periodMs(), 1000);  // half a 4/4 measure at 120 BPM
        // Treble program first, then bass, each as sent on the wire (one less).
        QCOMPARE(f.ProgramChanges(), (Pairs{{0xC0, 4}, {0xC1, 32}}));
        f.timer.Fire();
        QVERIFY(!f.Strikes().empty());

        f.ClearMessages();
        Click(f, 1202);
        QCOMPARE(f.engine.playback.playing, 0);
        QVERIFY(!f.timer.armed());
        QCOMPARE(f.Resets(), 1);
        f.timer.Fire();
        QVERIFY(f.Strikes().empty());
    }

    void playTwiceRestartsFromTheFirstSlot() {
        ShellFixture f;
        SetTwoChords(f);
        Click(f, 1201);
        f.ClearMessages();
        f.timer.Fire();
        const Pairs firstSlot = f.Strikes();
        f.ClearMessages();
        f.timer.Fire();
        const Pairs secondSlot = f.Strikes();
        QVERIFY(!firstSlot.empty());
        QVERIFY(secondSlot != firstSlot);

        f.ClearMessages();
        Click(f, 1201);
        QCOMPARE(f.timer.armCount(), 2u);
        QCOMPARE(f.engine.counters.slot, 0);
        QCOMPARE(f.engine.counters.step, 0);
        QCOMPARE(f.Resets(), 1);
        QCOMPARE(f.ProgramChanges(), (Pairs{{0xC0, 0}, {0xC1, 0}}));
        f.ClearMessages();
        f.timer.Fire();
        QCOMPARE(f.Strikes(), firstSlot);
    }

    void checkBoxSwitchesTheModeOnlyWhilePlaying() {
        ShellFixture f;
        SetTwoChords(f);
        Click(f, 1023);  // stopped: resets, starts nothing
        QVERIFY(f.CheckBox()->isChecked());
        QCOMPARE(f.engine.doc.arpeggio.view(), std::string_view("1"));
        QVERIFY(!f.timer.armed());
        QCOMPARE(f.Resets(), 1);

        Click(f, 1023);
        Click(f, 1201);  // block chords
        QVERIFY(f.timer.tick() == &BlockTickEntry);
        f.ClearMessages();
        Click(f, 1023);  // now arpeggios, same slot and step
        QVERIFY(f.timer.armed());
        QVERIFY(f.timer.tick() == &ArpeggioTickEntry);
        QCOMPARE(f.engine.playback.playing, 1);
        QCOMPARE(f.engine.doc.arpeggio.view(), std::string_view("1"));
        QCOMPARE(f.Resets(), 1);
    }

    // A confirmed dialog's choice is applied and shown by the window; while it is open the main
    // window takes no command.
    void confirmedChoicesAreShownAndDialogsBlockCommands() {
        ShellFixture f;
        f.insideDialog = [&f](const DialogContext&) {
            f.window->DispatchCommand(1201);
            f.window->DispatchCommand(1017);
            f.CheckBox()->setChecked(true);
            f.window->DispatchCommand(1200);
        };
        f.dialogChoice = DialogChoice{};
        f.dialogChoice->edit = DialogEdit::Key;
        f.dialogChoice->value = 5;
        Click(f, 1017);
        QCOMPARE(f.dialogs.size(), std::size_t(1));
        QVERIFY(!f.timer.armed());
        QCOMPARE(f.saveMemorySeen.size(), std::size_t(0));
        QCOMPARE(f.engine.doc.arpeggio.view(),
                 std::string_view("0"));  // only the first command's copy
        QCOMPARE(f.CellText(1017), QString::fromUtf8("ヘ長調"));
        // The key's own reset; the commands tried while the dialog was open sent nothing.
        QCOMPARE(f.Messages().size(), std::size_t(1));
        QCOMPARE(f.Resets(), 1);

        // Once the dialog has ended, commands run again.
        f.insideDialog = nullptr;
        Click(f, 1201);
        QVERIFY(f.timer.armed());
    }
};

QTEST_MAIN(CommandsTest)
#include "commands_qtest.moc"
