// The right-click menu's "和音の表記": the chord cells' tooltips name their chords as chosen (the
// names by default), and the choice is kept in the settings file for the next run.
#include <QFile>
#include <QTest>

#include <algorithm>

#include "shell/main_controls.h"
#include "shell/remembered_settings.h"
#include "shell_fixture.h"

class ChordNamingMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void aChoiceRenamesTheTooltipsAndIsRemembered() {
        // The settings file outlives a run, so a choice left in it could replace the default
        // naming expected below.
        QFile::remove(RememberedSettingsPath());
        ShellFixture f;
        SlotText(f.engine.doc, 1).set("D57/0");
        f.window->RefreshDisplay();
        // Chord cells are numbered in slot order from kFirstChordCell, so slot 1 is the next
        // control.
        const QWidget* cell = f.window->Control(kFirstChordCell + 1);
        QCOMPARE(cell->toolTip(), QString::fromUtf8("属調 V7\nD7\nD3 D4 F♯4 A4 C4"));

        std::vector<ContextMenuItem> items = f.window->ContextMenuItems();
        const auto naming = std::find_if(items.begin(), items.end(), [](const ContextMenuItem& i) {
            return std::string_view(i.text) == "和音の表記";
        });
        QVERIFY(naming != items.end());
        QCOMPARE(naming->subItems.size(), std::size_t{5});
        QVERIFY(naming->subItems[0].checked);  // the names
        // No RefreshDisplay follows: choosing the item has to rewrite the tooltip by itself. D57/0
        // is the seventh chord on V of the dominant key, hence V7/V, and the line of notes stays
        // as it was.
        naming->subItems[1].chosen(true);      // ローマ数字
        QCOMPARE(cell->toolTip(), QString::fromUtf8("属調 V7\nV7/V\nD3 D4 F♯4 A4 C4"));
        // The list is fetched again because the first one was built before the choice and shows
        // the old check mark.
        items = f.window->ContextMenuItems();
        for (const ContextMenuItem& item : items) {
            if (std::string_view(item.text) == "和音の表記") QVERIFY(item.subItems[1].checked);
        }

        // A second fixture plays the part of the next run, and the naming comes back from the file
        // that the menu choice wrote.
        ShellFixture again;
        QCOMPARE(LoadRememberedSettings(again.engine), ChordNaming::Numerals);
        again.window->SetChordNaming(ChordNaming::F);
        SlotText(again.engine.doc, 0).set("O1/0");
        again.window->RefreshDisplay();
        // An instrument in F sounds a fifth below what is written, so the C chord is named G,
        // while the notes remain the sounding ones.
        QCOMPARE(again.window->Control(kFirstChordCell)->toolTip(),
                 QString::fromUtf8("主調 I\nG (F管)\nC3 C4 E4 G4"));
    }
};

QTEST_MAIN(ChordNamingMenuTest)
#include "chord_naming_menu_qtest.moc"
