// A chord held on the keyboard at "Sorvanta in" while the chord dialog is open: selected as the
// key's code (not sounded again), or named in a tooltip when no code strikes it.
#include <QRadioButton>

#include "dialog_bench.h"
#include "dialogs/chord_dialog.h"
#include "midi/midi_out.h"
#include "playback/preview.h"
#include "widgets/fonts.h"

namespace {

void Press(DialogBench& bench, std::initializer_list<int> notes, int velocity = 100) {
    for (const int note : notes) {
        MidiOutPlayAlong(
            bench.engine.midi,
            {0x92, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)}, 0);
    }
}

ChordSelection SelectionOf(const char* code) {
    return ReadChordSelection(code);
}

}  // namespace

class HeldChordTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void aHeldChordIsSelectedAndOkStoresIt() {
        DialogBench bench;
        bench.engine.doc.key.set("12");               // A minor
        bench.engine.doc.firstHalves[0].set("O1/0");  // slot code 10
        ChordDialog dialog(bench.context, 10);
        dialog.show();
        ClickControl(dialog, 1306);  // a click's preview sounds: the dominant's relative, G major
        const PreviewChord clicked = bench.engine.previewSounding;
        QCOMPARE(clicked.count, 4);
        bench.clearMessages();
        Press(bench, {62, 40, 59, 56});  // D, E (the bass), B, G sharp: E7
        QTRY_VERIFY(dialog.selection() == SelectionOf("O57/0"));
        QVERIFY(dialog.heldChordNotice().isEmpty());
        // Not sounded again (the keyboard sounds it); the preview of the click ends.
        std::vector<Message> preview;
        for (const Message& m : bench.messages()) {
            if (OnPreviewChannel(m)) preview.push_back(m);
        }
        std::vector<Message> released;
        for (int i = 0; i < clicked.count; ++i) released.push_back({0x93, clicked.note[i], 0});
        QCOMPARE(preview, released);
        QCOMPARE(bench.engine.previewSounding.count, 0);

        // Letting go of the bass leaves G sharp, B and D (the seventh degree's chord) held: no
        // new choice.
        Press(bench, {40}, 0);
        QTest::qWait(100);
        QVERIFY(dialog.selection() == SelectionOf("O57/0"));
        Press(bench, {56, 59, 62}, 0);

        // A held chord takes the place of クリア too; its third in the bass gives the inversion.
        ClickControl(dialog, kClearRadio);
        Press(bench, {44, 52, 59, 62});
        QTRY_VERIFY(dialog.selection() == SelectionOf("O57/1"));
        Press(bench, {44, 52, 59, 62}, 0);
        ClickControl(dialog, kChordOk);
        QVERIFY(dialog.choice().has_value());
        QCOMPARE(Text(dialog.choice()->code), QString("O57/1"));
    }

    void notesNoCodeStrikesSaySoAndChangeNothing() {
        DialogBench bench;
        bench.engine.doc.firstHalves[1].set("O4/2");  // slot code 20
        ChordDialog dialog(bench.context, 20);
        dialog.show();
        Press(bench, {60});  // one key is no chord
        QTest::qWait(100);
        QVERIFY(dialog.heldChordNotice().isEmpty());
        Press(bench, {62, 64});  // C, D, E together: no code of C major
        QTRY_VERIFY(!dialog.heldChordNotice().isEmpty());
        QVERIFY(dialog.selection() == SelectionOf("O4/2"));
        Press(bench, {62}, 0);
        Press(bench, {67});  // C, E, G: the notice goes, the tonic is selected
        QTRY_VERIFY(dialog.selection() == SelectionOf("O1/0"));
        QVERIFY(dialog.heldChordNotice().isEmpty());
    }

    void keysHeldBeforeTheDialogOpenedWaitForAChange() {
        DialogBench bench;
        bench.engine.doc.firstHalves[2].set("O2/0");  // slot code 30
        Press(bench, {43, 59, 62});
        ChordDialog dialog(bench.context, 30);
        dialog.show();
        QTest::qWait(100);
        QVERIFY(dialog.selection() == SelectionOf("O2/0"));
        Press(bench, {65});
        QTRY_VERIFY(dialog.selection() == SelectionOf("O57/0"));
    }
};

QTEST_MAIN(HeldChordTest)
#include "held_chord_qtest.moc"
