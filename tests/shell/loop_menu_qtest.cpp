// The loop range from a chord cell's own right-click menu: the items, a range set through the real
// popup, and its mark under the looped cells, painted only while a range is set.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "playback/loop_range.h"
#include "shell/main_painting.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

namespace {

// Right-clicks chord cell `position` and takes the item `text` of the popup.
bool ChooseOnCell(ShellFixture& f, int position, const QString& text, QStringList* shown) {
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        opened = true;
        for (QAction* action : menu->actions()) {
            if (shown != nullptr) *shown << action->text();
            if (action->text() == text) menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QWidget* cell = f.window->Control(kFirstChordCell + position);
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell->rect().center(),
                            cell->mapToGlobal(cell->rect().center()));
    QApplication::sendEvent(cell, &event);
    return opened;
}

// The mark's pixels under chord cell `position`.
QRgb MarkPixel(const QImage& image, int position) {
    const int x = 20 + 100 * (position % 8) + 45;
    const int y = (position < 8 ? 20 : 80) + 28 + 2;
    return image.pixel(x, y) & 0xFFFFFF;
}

}  // namespace

class LoopMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void aChordCellSetsTheRangeAndTheMarkShowsOnlyWhileItIsSet() {
        ShellFixture f;
        QVERIFY(f.ShowActive());
        const QImage before = f.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QStringList items;
        QVERIFY(ChooseOnCell(f, 4, QString::fromUtf8("ここからループ"), &items));
        QCOMPARE(items, QStringList({QString::fromUtf8("ここからループ"),
                                     QString::fromUtf8("ここまでループ"),
                                     QString::fromUtf8("全体をループ"), QString(),
                                     QString::fromUtf8("候補"),
                                     QString::fromUtf8("鍵盤で入力")}));
        QVERIFY(f.ShowActive());
        QVERIFY(ChooseOnCell(f, 7, QString::fromUtf8("ここまでループ"), nullptr));
        const LoopRange range = LoopRangeOf(f.engine);
        QCOMPARE(range.first, 4);
        QCOMPARE(range.last, 7);

        const QImage marked = f.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int p = 0; p < 16; ++p) {
            const bool looped = p >= 4 && p <= 7;
            QCOMPARE(MarkPixel(marked, p) != (kMainBackground & 0xFFFFFF), looped);
        }
        QVERIFY(f.ShowActive());
        QVERIFY(ChooseOnCell(f, 10, QString::fromUtf8("全体をループ"), nullptr));
        QVERIFY(IsWholeLoop(LoopRangeOf(f.engine)));
        // Without a range the window is exactly as it was.
        QCOMPARE(f.window->grab().toImage().convertToFormat(QImage::Format_RGB32), before);
    }
};

QTEST_MAIN(LoopMenuTest)
#include "loop_menu_qtest.moc"
