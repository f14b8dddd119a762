// A chord held on the keyboard at "Sorvanta in" while the chord dialog is open: selected as the
// key's code (and heard as a choice is), or named in a tooltip when no code strikes it.
#include <QRadioButton>

#include "dialog_bench.h"
#include "dialogs/chord_dialog.h"
#include "midi/midi_out.h"
#include "playback/preview.h"
#include "widgets/fonts.h"

namespace {

void Press(DialogBench& bench, std::initializer_list<int> notes, int velocity = 100) {
    for (const int note : notes) {
        MidiOutPlayAlong(bench.engine.midi,
                         {0x92, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)},
                         0);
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

    void aHeldChordIsSelectedAndHeardAndOkStoresIt() {
        DialogBench bench;
        bench.engine.doc.key.set("12");  // A minor
        bench.engine.doc.firstHalves[0].set("O1/0");  // slot code 10
        ChordDialog dialog(bench.context, 10);
        dialog.show();
        ClickControl(dialog, kClearRadio);  // a held chord takes the place of クリア too
        bench.clearMessages();
        Press(bench, {62, 40, 59, 56});  // D, E (the bass), B, G sharp: E7
        QTRY_VERIFY(dialog.selection() == SelectionOf("O57/0"));
        QVERIFY(dialog.heldChordNotice().isEmpty());
        // Heard once, as the whole chord, the way a click on a radio sounds it.
        const PreviewChord e7 = ChordPreviewNotes(bench.engine.doc, bench.engine.frame, "O57/0");
        std::vector<Message> struck;
        for (const Message& m : bench.messages()) {
            if (m.status == 0x93) struck.push_back(m);
        }
        std::vector<Message> expected;
        for (int i = 0; i < e7.count; ++i)
            expected.push_back({0x93, e7.note[i], TextToInt(bench.engine.doc.trebleVelocity)});
        QCOMPARE(struck, expected);

        // Its third in the bass: the inversion follows the lowest key.
        Press(bench, {40}, 0);
        Press(bench, {44, 52});
        QTRY_VERIFY(dialog.selection() == SelectionOf("O57/1"));
        // Letting go of the bass leaves G sharp, B and D (the seventh degree's chord) held: no
        // new choice.
        Press(bench, {44, 52}, 0);
        QTest::qWait(100);
        QVERIFY(dialog.selection() == SelectionOf("O57/1"));
        Press(bench, {56, 59, 62}, 0);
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
