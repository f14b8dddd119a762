// The drums and the count-in in the right-click menu: without grooves there is no "ドラム"; with
// them it offers the current meter's grooves, "なし" and the volume, and a choice made in the real
// popup reaches the engine through the sub-menu; "カウントイン" offers its measures.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "playback/count_in.h"
#include "playback/drums.h"
#include "playback/grooves.h"
#include "shell/drum_menu.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

// Builds the context menu of a fresh window twice, first with no groove library attached to the
// engine, then with the one loaded in initTestCase, and compares its texts in order. The tests
// then reach entries by index, so those indexes rest on the text lists compared just before.
// Choices go in by two routes, key presses in a live popup and direct calls of an item's `chosen`,
// and are read back from the engine. The library is lent to the engine by pointer, so it is a
// member here and outlives each fixture.
class DrumMenuTest : public QObject {
    Q_OBJECT

    GrooveLibrary library_;

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        std::string error;
        // The path starts at the source directory, so the working directory does not matter. A
        // failure here makes Qt Test skip the tests that follow.
        QVERIFY2(LoadGrooveFile(SORVANTA_SOURCE_DIR "/data/grooves.txt", library_, error),
                 error.c_str());
    }

    void withoutGroovesThereIsNoDrumItemAndTheCountInIsOffered() {
        ShellFixture f;
        const std::unique_ptr<QMenu> menu =
            BuildContextMenu(f.window.get(), f.window->ContextMenuItems());
        QCOMPARE(MenuTexts(*menu), QStringList({QString::fromUtf8("メトロノーム"),
                                            QString::fromUtf8("カウントイン"),
                                            QString::fromUtf8("練習ランプ"),
                                            QString::fromUtf8("同期"),
                                            QString::fromUtf8("MIDIクロックを送る"),
                                            QString::fromUtf8("和音に合わせる鍵盤"),
                                            QString::fromUtf8("前回の編集を開く"),
                                            QString::fromUtf8("和音の表記"),
                                            QString::fromUtf8("コード譜を書き出す…")}));
        // Index 1 is the count-in only because the drum entry is missing; with grooves attached
        // the same index holds "ドラム".
        const QMenu* countIn = menu->actions()[1]->menu();
        QVERIFY(countIn != nullptr);
        QCOMPARE(MenuTexts(*countIn), QStringList({QString::fromUtf8("なし"),
                                               QString::fromUtf8("1 小節"),
                                               QString::fromUtf8("2 小節")}));
        QVERIFY(countIn->actions()[0]->isChecked());
        // Calls the third choice, "2 小節", directly on a newly built item, so no popup has to run.
        CountInMenuItem(f.engine).subItems[2].chosen(true);
        QCOMPARE(CountInMeasures(f.engine), 2);
    }

    void theSubMenuOffersTheMetersGroovesAndAChoiceReachesTheEngine() {
        ShellFixture f;
        // Library and meter are set before the items are asked for, because the drum sub-menu is
        // put together from both.
        f.engine.grooves = &library_;
        f.engine.doc.meter.set("5");  // 3 / 4
        const std::unique_ptr<QMenu> menu =
            BuildContextMenu(f.window.get(), f.window->ContextMenuItems());
        QCOMPARE(MenuTexts(*menu), QStringList({QString::fromUtf8("メトロノーム"),
                                            QString::fromUtf8("ドラム"),
                                            QString::fromUtf8("カウントイン"),
                                            QString::fromUtf8("練習ランプ"),
                                            QString::fromUtf8("同期"),
                                            QString::fromUtf8("MIDIクロックを送る"),
                                            QString::fromUtf8("和音に合わせる鍵盤"),
                                            QString::fromUtf8("前回の編集を開く"),
                                            QString::fromUtf8("和音の表記"),
                                            QString::fromUtf8("コード譜を書き出す…")}));
        const QMenu* drums = menu->actions()[1]->menu();
        QVERIFY(drums != nullptr);
        // The "-" takes an index of its own here: "なし" is 2, "-" is 3, "音量 25%" is 4, and so "音量
        // 100%" is 7.
        QCOMPARE(MenuTexts(*drums),
                 QStringList({"waltz", "jazz-waltz", QString::fromUtf8("なし"), "-",
                              QString::fromUtf8("音量 25%"), QString::fromUtf8("音量 50%"),
                              QString::fromUtf8("音量 75%"), QString::fromUtf8("音量 100%"),
                              QString::fromUtf8("音量 125%"), QString::fromUtf8("音量 150%")}));
        QVERIFY(drums->actions()[2]->isChecked());  // なし
        QVERIFY(drums->actions()[7]->isChecked());  // 100 %

        // Through the real popup: the sub-menu opens, "jazz-waltz" is taken.
        QVERIFY(f.ShowActive());
        // Queued before the event is sent, because sendEvent below returns only once the popup has
        // closed; the timer fires inside the popup's own event loop.
        QTimer::singleShot(0, [] {
            auto* top = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The cast is null without a popup and also for one that is no QMenu. No groove is
            // then chosen and the comparison after the event fails.
            if (top == nullptr) return;
            top->setActiveAction(top->actions()[1]);
            QTest::keyClick(top, Qt::Key_Right);
            // A second turn of the event loop lets the sub-menu become the active popup before it
            // gets its key.
            QTimer::singleShot(0, [] {
                auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (sub == nullptr) return;
                sub->setActiveAction(sub->actions()[1]);
                QTest::keyClick(sub, Qt::Key_Return);
            });
        });
        // Clear of the controls: the chord cells end above y 108 and the next row starts at y 160.
        const QPoint background(300, 140);
        QContextMenuEvent event(QContextMenuEvent::Mouse, background,
                                f.window->mapToGlobal(background));
        QApplication::sendEvent(f.window.get(), &event);
        QCOMPARE(DrumsChosen(f.engine), FindGroove(library_, "jazz-waltz"));

        // The volume item of the same sub-menu, by its own action.
        const std::vector<ContextMenuItem> items = DrumMenuItems(f.engine);
        // The list is built anew, so its checked entry shows the choice made in the popup.
        QCOMPARE(items.size(), std::size_t{1});
        QVERIFY(items[0].subItems[1].checked);
        // The item list has no entry for the "-", so "音量 25%" is 3 here but 4 among the menu's
        // actions.
        items[0].subItems[3].chosen(true);  // the first volume
        QCOMPARE(DrumVolume(f.engine), 25);
    }
};

QTEST_MAIN(DrumMenuTest)
#include "drum_menu_qtest.moc"
