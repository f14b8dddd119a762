// 演奏に和音を付ける… on a kept take: the window lists the proposals of the theme's key and of the
// key found from the take, 聴く sounds one under the take, 適用 sets the sixteen slots as one step
// that undo takes back whole.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "midi/channels.h"
#include "playback/synthetic_takes.h"
#include "playback/takes.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

namespace {

const ContextMenuItem* Harmonise(const std::vector<ContextMenuItem>& items) {
    for (const ContextMenuItem& item : items) {
        if (std::string_view(item.text) == "演奏に和音を付ける…") return &item;
    }
    return nullptr;
}

// The buttons of the open window with `text`, in their order.
std::vector<QPushButton*> Buttons(QWidget* dialog, const QString& text) {
    std::vector<QPushButton*> found;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == text) found.push_back(b);
    }
    return found;
}

int Strikes(ShellFixture& f, int channel) {
    int n = 0;
    for (const RecordedMessage& m : f.Messages()) {
        n += m.status == (0x90 | (channel - 1)) && m.data2 > 0 ? 1 : 0;
    }
    return n;
}

// The key and the sixteen codes.
std::string ThemeFileTextOf(ShellFixture& f) {
    std::string text = std::string(f.engine.doc.key.view());
    for (int p = 0; p < kSlotCount; ++p)
        text += " " + std::string(SlotText(f.engine.doc, p).view());
    return text;
}

}  // namespace

class HarmoniseWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void theItemWaitsForATake() {
        ShellFixture f;
        Takes takes;
        f.engine.takes = &takes;
        const std::vector<ContextMenuItem> items = f.window->ContextMenuItems();
        QVERIFY(Harmonise(items) != nullptr);
        QVERIFY(!Harmonise(items)->enabled);
        f.engine.takes = nullptr;
    }

    void listenThenApplyTheFoundKeysBestAsOneStep() {
        ShellFixture f;
        Takes takes;
        takes.kept.push_back(CadenceTake());
        f.engine.takes = &takes;
        f.engine.doc.key.set("12");  // A minor: the take's C major is found beside it
        const std::string before = ThemeFileTextOf(f);
        bool listened = false;
        QString names;
        int rows = 0;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) return;
            rows = static_cast<int>(Buttons(dialog, QStringLiteral("適用")).size());
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->text().contains(QStringLiteral(" | "))) names += label->text() + "\n";
            }
            f.ClearMessages();
            Buttons(dialog, QStringLiteral("聴く"))[3]->click();  // the found key's best
            QTest::qWait(1200);                                   // more than two slots of 500 ms
            listened = Strikes(f, kPreviewChannel) >= 3 * 3 && Strikes(f, kPlayAlongChannel) >= 6;
            Buttons(dialog, QStringLiteral("適用"))[3]->click();
        });
        const std::vector<ContextMenuItem> items = f.window->ContextMenuItems();
        const ContextMenuItem* item = Harmonise(items);
        QVERIFY(item != nullptr && item->enabled);
        item->chosen(false);
        QCOMPARE(rows, 6);
        QVERIFY(listened);
        QVERIFY2(
            names.contains(QStringLiteral("C  C | C  C | F  F | F  F\nG  G | G  G | C  C | C  C")),
            qPrintable(names));
        // Everything the audition struck was released when the window closed.
        QCOMPARE(f.engine.previewSounding.count, 0);
        int held[128] = {};
        for (const RecordedMessage& m : f.Messages()) {
            if (m.status == 0x90 + kPlayAlongChannel - 1) held[m.data1] += m.data2 > 0 ? 1 : -1;
        }
        for (const int h : held) QCOMPARE(h, 0);
        QCOMPARE(f.engine.doc.key.view(), std::string_view("0"));
        const char* expected[4] = {"O1/0", "O4/0", "O5/0", "O1/0"};
        for (int p = 0; p < kSlotCount; ++p) {
            QCOMPARE(SlotText(f.engine.doc, p).view(), std::string_view(expected[p / 4]));
        }
        QCOMPARE(f.CellText(kFirstChordCell + 4), QStringLiteral("IV"));
        f.window->UndoCommand();
        QCOMPARE(ThemeFileTextOf(f), before);
        f.window->RedoCommand();
        QCOMPARE(SlotText(f.engine.doc, 8).view(), std::string_view("O5/0"));
        f.engine.takes = nullptr;
    }
};

QTEST_MAIN(HarmoniseWindowTest)
#include "harmonise_window_qtest.moc"
