// The chord, key and range dialogs' previews over a recording engine: each complete choice sounds
// on channel 4 with the treble program at the treble velocity, the next choice releases it first,
// and OK, Cancel and the dialog being closed from outside release it before anything else.
#include <QtTest>

#include "dialog_bench.h"
#include "dialogs/choice_dialog.h"
#include "dialogs/chord_dialog.h"

namespace {

// The preview of one chord: the program change, then the strikes (bass first) at `velocity`.
std::vector<Message> Strike(int program, int velocity, std::vector<int> notes) {
    std::vector<Message> out{{0xC3, program, 0}};
    for (int note : notes) out.push_back({0x93, note, velocity});
    return out;
}

std::vector<Message> Release(std::vector<int> notes) {
    std::vector<Message> out;
    for (int note : notes) out.push_back({0x93, note, 0});
    return out;
}

std::vector<Message> Joined(std::initializer_list<std::vector<Message>> parts) {
    std::vector<Message> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// C major, range note C4: V is G3 under G4 B4 D5... as the frame of C4 places the letters, G4 B4
// D4.
const std::vector<int> kFifth = {55, 67, 71, 62};   // O5/0: bass G3, chord G4 B4 D4
const std::vector<int> kFourth = {53, 65, 69, 60};  // O4/0: bass F3, chord F4 A4 C4

enum class Ending { Ok, Cancel, Closed };

}  // namespace

class PreviewTest : public QObject {
    Q_OBJECT

  private slots:
    void chordChoicesSoundUntilTheDialogEnds_data() {
        QTest::addColumn<int>("ending");
        QTest::newRow("OK") << int(Ending::Ok);
        QTest::newRow("Cancel") << int(Ending::Cancel);
        QTest::newRow("closed from outside") << int(Ending::Closed);
    }
    void chordChoicesSoundUntilTheDialogEnds() {
        QFETCH(int, ending);
        DialogBench bench;
        bench.engine.doc.trebleProgram.set("41");  // sent as 40
        bench.engine.doc.trebleVelocity.set("90");
        ChordDialog dialog(bench.context, 10);  // an empty slot: no radio checked
        dialog.show();
        ClickControl(dialog, kFirstRelatedRadio);        // 主調
        ClickControl(dialog, kFirstTriadRadio + 4);      // V
        QVERIFY(bench.messages().empty());               // not complete yet
        ClickControl(dialog, kFirstInversionRadio + 3);  // "/0"
        QCOMPARE(bench.messages(), Strike(40, 90, kFifth));
        ClickControl(dialog, kFirstTriadRadio + 3);  // IV: the fifth is released first
        QCOMPARE(bench.messages(),
                 Joined({Strike(40, 90, kFifth), Release(kFifth), Strike(40, 90, kFourth)}));
        bench.clearMessages();

        if (ending == int(Ending::Ok)) ClickControl(dialog, kChordOk);
        if (ending == int(Ending::Cancel)) ClickControl(dialog, kChordCancel);
        if (ending == int(Ending::Closed)) dialog.hide();  // what closing the main window does
        bench.apply(dialog.choice());
        QVERIFY(!dialog.isVisible());
        // OK's own sequence (the reset) comes after the release and finds nothing sounding.
        const std::vector<Message> expected =
            ending == int(Ending::Ok) ? Joined({Release(kFourth), {kReset}}) : Release(kFourth);
        QCOMPARE(bench.messages(), expected);
        QCOMPARE(bench.engine.midi.sounding.count[3][60], std::uint16_t(0));
    }

    void clearingTheChordReleasesWithoutASound() {
        DialogBench bench;
        bench.engine.doc.firstHalves[0].set("O5/0");
        ChordDialog dialog(bench.context, 10);
        dialog.show();
        QVERIFY(bench.messages().empty());  // the opening selection plays nothing
        ClickControl(dialog, kFirstTriadRadio + 3);
        ClickControl(dialog, kClearRadio);
        QCOMPARE(bench.messages(), Joined({Strike(0, 127, kFourth), Release(kFourth)}));
    }

    void keyAndRangeSoundTheTonicTriad_data() {
        QTest::addColumn<bool>("key");
        QTest::addColumn<int>("radio");
        QTest::addColumn<std::vector<int>>("notes");
        // A major at range C4: the frame of C4 gives A4, C#4 and E4 over the bass A3.
        QTest::newRow("key A major") << true << 1446 << std::vector<int>{57, 69, 61, 64};
        // C major at range C0 (note 12).
        QTest::newRow("range C0") << false << 1810 << std::vector<int>{0, 12, 16, 19};
        QTest::newRow("range A2") << false << 1852 << std::vector<int>{36, 48, 52, 55};
    }
    void keyAndRangeSoundTheTonicTriad() {
        QFETCH(bool, key);
        QFETCH(int, radio);
        QFETCH(std::vector<int>, notes);
        DialogBench bench;
        ChoiceDialog dialog(bench.context, key ? kKeyChoice : kRangeChoice);
        dialog.show();
        QVERIFY(bench.messages().empty());
        ClickControl(dialog, radio);
        QCOMPARE(bench.messages(), Strike(0, 127, notes));
        ClickControl(dialog, radio);  // the same radio again is no new choice
        QCOMPARE(bench.messages(), Strike(0, 127, notes));
        ClickControl(dialog, key ? kKeyCancel : kRangeCancel);
        QCOMPARE(bench.messages(), Joined({Strike(0, 127, notes), Release(notes)}));
        // The document keeps what it had: the preview worked on a copy.
        QCOMPARE(Text(key ? bench.engine.doc.key : bench.engine.doc.rangeNote),
                 QString(key ? "0" : "60"));
    }

    void theMeterDialogSoundsNothing() {
        DialogBench bench;
        ChoiceDialog dialog(bench.context, kMeterChoice);
        dialog.show();
        ClickControl(dialog, 1503);
        ClickControl(dialog, kMeterCancel);
        QVERIFY(bench.messages().empty());
    }
};

QTEST_MAIN(PreviewTest)
#include "preview_qtest.moc"
