// The harmony helpers in a chord cell's own right-click menu. 候補: the ranked entries with their
// names, the preview of a hovered entry on channel 4 until the next hover or the sub-menu's
// closing, and a chosen entry set as one edit that undo takes back. 鍵盤で入力: the cell's dialog.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "midi/channels.h"
#include "playback/preview.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

namespace {

constexpr int kPreviewStatus = 0x90 | (kPreviewChannel - 1);

// C major with the tonic in slot 1 and the relative minor's tonic in slot 3, nothing else.
void SetTonicThenRelative(ShellFixture& f) {
    for (int p = 0; p < kSlotCount; ++p) SlotText(f.engine.doc, p).set("0");
    SlotText(f.engine.doc, 0).set("O1/0");
    SlotText(f.engine.doc, 2).set("R1/0");
    f.window->RefreshDisplay();
}

const ContextMenuItem* Suggestions(const std::vector<ContextMenuItem>& items) {
    for (const ContextMenuItem& item : items) {
        if (std::string_view(item.text) == "候補") return &item;
    }
    return nullptr;
}

// The notes of the preview channel's note-ons since the last ClearMessages: (note, velocity).
std::vector<std::pair<int, int>> PreviewNotes(ShellFixture& f) {
    std::vector<std::pair<int, int>> notes;
    for (const RecordedMessage& m : f.Messages()) {
        if (m.status == kPreviewStatus) notes.emplace_back(m.data1, m.data2);
    }
    return notes;
}

std::vector<std::pair<int, int>> Struck(const PreviewChord& chord, int velocity) {
    std::vector<std::pair<int, int>> notes;
    for (int i = 0; i < chord.count; ++i) notes.emplace_back(chord.note[i], velocity);
    return notes;
}

}  // namespace

class SuggestionMenuTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void theEntriesAreRankedAndNamedAsTheTooltipsNameChords() {
        ShellFixture f;
        SetTonicThenRelative(f);
        const std::vector<ContextMenuItem> items = f.window->ChordCellMenuItems(1);
        const ContextMenuItem* suggestions = Suggestions(items);
        QVERIFY(suggestions != nullptr);
        QVERIFY(suggestions->separatorBefore);
        QCOMPARE(suggestions->subItems.size(), std::size_t{8});
        QCOMPARE(suggestions->subItems[0].ownText, std::string("G7\t主調 V7"));
        QCOMPARE(suggestions->subItems[2].ownText, std::string("E7\t平行調 V7"));
        // The flats of the parallel key, with the music signs the tooltips use.
        SlotText(f.engine.doc, 0).set("O4/0");
        SlotText(f.engine.doc, 2).set("O1/0");
        bool borrowed = false;
        const std::vector<ContextMenuItem> after = f.window->ChordCellMenuItems(1);
        for (const ContextMenuItem& item : Suggestions(after)->subItems) {
            borrowed = borrowed || item.ownText == "Fm\t同主調 IV";
        }
        QVERIFY(borrowed);
    }

    void hoveringSoundsTheEntryUntilTheNextHoverAndTheClose() {
        ShellFixture f;
        SetTonicThenRelative(f);
        const std::vector<ContextMenuItem> items = f.window->ChordCellMenuItems(1);
        const std::unique_ptr<QMenu> menu = BuildContextMenu(f.window.get(), items);
        QMenu* sub = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->menu() != nullptr) sub = action->menu();
        }
        QVERIFY(sub != nullptr);
        QCOMPARE(sub->actions().size(), 8);
        const int velocity = TextToInt(f.engine.doc.trebleVelocity);
        const PreviewChord relativeDominant =
            ChordPreviewNotes(f.engine.doc, f.engine.frame, "R57/0");
        const PreviewChord dominant = ChordPreviewNotes(f.engine.doc, f.engine.frame, "O57/0");
        QCOMPARE(relativeDominant.count, 5);

        f.ClearMessages();
        sub->actions()[2]->hover();
        QCOMPARE(PreviewNotes(f), Struck(relativeDominant, velocity));
        QCOMPARE(f.ProgramChanges().size(), std::size_t{1});
        f.ClearMessages();
        sub->actions()[0]->hover();
        std::vector<std::pair<int, int>> expected = Struck(relativeDominant, 0);
        for (const auto& note : Struck(dominant, velocity)) expected.push_back(note);
        QCOMPARE(PreviewNotes(f), expected);
        f.ClearMessages();
        emit sub->aboutToHide();
        QCOMPARE(PreviewNotes(f), Struck(dominant, 0));
        f.ClearMessages();
        emit sub->aboutToHide();  // nothing sounds: nothing sent
        QVERIFY(f.Messages().empty());
    }

    void aChosenEntrySetsTheSlotAsOneStepThatUndoTakesBack() {
        ShellFixture f;
        QVERIFY(f.ShowActive());
        SetTonicThenRelative(f);
        // Through the real popup: the sub-menu opened from the keyboard, its first entry taken.
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            opened = true;
            for (QAction* action : menu->actions()) {
                if (action->menu() != nullptr) menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Right);
            QTimer::singleShot(0, [] {
                auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (sub != nullptr) QTest::keyClick(sub, Qt::Key_Return);
            });
        });
        QWidget* cell = f.window->Control(kFirstChordCell + 1);
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell->rect().center(),
                                cell->mapToGlobal(cell->rect().center()));
        QApplication::sendEvent(cell, &event);
        QVERIFY(opened);
        QTRY_COMPARE(std::string(SlotText(f.engine.doc, 1).view()), std::string("O57/0"));
        QCOMPARE(f.CellText(kFirstChordCell + 1), QString::fromUtf8("V7"));
        QCOMPARE(f.engine.previewSounding.count, 0);
        f.window->UndoCommand();
        QCOMPARE(std::string(SlotText(f.engine.doc, 1).view()), std::string("0"));
        f.window->RedoCommand();
        QCOMPARE(std::string(SlotText(f.engine.doc, 1).view()), std::string("O57/0"));
    }

    // 鍵盤で入力 opens the cell's chord dialog, which listens to the keyboard.
    void keyboardEntryOpensTheCellsChordDialog() {
        ShellFixture f;
        for (const ContextMenuItem& item : f.window->ChordCellMenuItems(5)) {
            if (std::string_view(item.text) == "鍵盤で入力") item.chosen(false);
        }
        QCOMPARE(f.dialogs.size(), std::size_t{1});
        QCOMPARE(f.dialogs[0].name, std::string("chord"));
        QCOMPARE(f.dialogs[0].argument, ChordCellSlotCode(kFirstChordCell + 5));
    }
};

QTEST_MAIN(SuggestionMenuTest)
#include "suggestion_menu_qtest.moc"
