// 演奏を見る: opened from the right-click menu beside the takes' exports, it draws a kept take
// over the slots with their names and each note in its role's colour, follows the take that Play
// starts while it grows, and rests once Stop has kept it.
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <memory>

#include "playback/takes.h"
#include "shell/take_view.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

QPoint Centre(const RollBox& box) {
    return {box.x + box.width / 2, box.y + box.height / 2};
}

// Whether any pixel of the box is (nearly) the names' colour.
bool HoldsText(const QImage& image, const RollBox& box) {
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            if (qGray(image.pixel(x, y)) < 80) return true;
        }
    }
    return false;
}

// A take of block chords in 4/4 at 120, kept as Stop keeps it: a tick a second (half a measure,
// 960 file ticks), the first one on the second bar line.
Take FixtureTake(std::int64_t beginNs) {
    Take take;
    take.beginNs = beginNs;
    take.endNs = beginNs + 5500 * kMs;
    TakeSettings settings;
    settings.timeNs = beginNs;
    settings.bpm = 120;
    settings.meter = 8;  // 4/4
    settings.periodMs = 1000;
    take.settings.push_back(settings);
    for (int slot = 0; slot < 5; ++slot) {
        take.events.push_back({beginNs + (slot + 1) * 1000 * kMs, 1000, TakeSource::BlockTick, 8,
                               static_cast<std::uint8_t>(slot), 0});
    }
    auto key = [&](std::int64_t atMs, int note, int velocity) {
        take.events.push_back({beginNs + atMs * kMs, 0, TakeSource::Input, 0x92,
                               static_cast<std::uint8_t>(note),
                               static_cast<std::uint8_t>(velocity)});
    };
    key(1100, 64, 100);  // E over C: a chord tone
    key(1600, 64, 0);
    key(2100, 61, 100);  // C# over F: outside
    key(2600, 61, 0);
    std::sort(take.events.begin(), take.events.end(),
              [](const TakeEvent& a, const TakeEvent& b) { return a.timeNs < b.timeNs; });
    return take;
}

}  // namespace

class TakeViewTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { InstallFontSubstitutions(); }

    void theMenuOpensItBesideTheTakesExports() {
        Takes takes;  // outlives the window, which ends a running take as it closes
        ShellFixture f;
        f.engine.takes = &takes;
        const std::unique_ptr<QMenu> menu =
            BuildContextMenu(f.window.get(), f.window->ContextMenuItems());
        const QStringList texts = MenuTexts(*menu);
        const int exportAt = texts.indexOf(QString::fromUtf8("演奏を楽譜に書き出す…"));
        QVERIFY(exportAt > 0);
        QCOMPARE(texts.value(exportAt - 1), QString::fromUtf8("演奏を書き出す…"));
        QCOMPARE(texts.value(exportAt + 1), QString::fromUtf8("演奏を見る"));
        QVERIFY(menu->actions()[exportAt + 1]->isEnabled());
        QVERIFY(f.window->OpenedTakeView() == nullptr);
        f.window->OpenTakeView();
        QVERIFY(f.window->OpenedTakeView() != nullptr);
        QCOMPARE(f.window->OpenedTakeView()->windowTitle(), QString::fromUtf8("演奏を見る"));
        // Closed, it is gone: nothing of it runs.
        f.window->OpenedTakeView()->close();
        QTRY_VERIFY(f.window->OpenedTakeView() == nullptr);
    }

    void aKeptTakeIsDrawnOverTheNamedSlotsInTheRolesColours() {
        Takes takes;  // outlives the window, which ends a running take as it closes
        ShellFixture f;
        f.engine.takes = &takes;
        const char* codes[] = {"O1/0", "O4/0", "O57/0", "R5/0", "0"};
        for (int p = 0; p < 5; ++p) SlotText(f.engine.doc, p).set(codes[p]);
        takes.kept.push_back(FixtureTake(MonotonicNowNs() - 60'000 * kMs));
        f.window->OpenTakeView();
        TakeView* view = f.window->OpenedTakeView();
        QVERIFY(QTest::qWaitForWindowExposed(view));

        QCOMPARE(QString::fromStdString(view->slotName(0)), QStringLiteral("C"));
        QCOMPARE(QString::fromStdString(view->slotName(2)), QStringLiteral("G7"));
        QCOMPARE(QString::fromStdString(view->slotName(4)), QString());
        const RollLayout& layout = view->layout();
        // 160 pixels a measure of 1920 file ticks: the E starts 100 ms (96 ticks) after the
        // first tick, at 2016.
        QCOMPARE(layout.notes.size(), std::size_t{2});
        QCOMPARE(layout.notes[0].box.x, 168);
        QCOMPARE(layout.columns.size(), std::size_t{5});
        QCOMPARE(layout.columns[1].column.x, 240);

        const QImage image = view->canvas()->grab().toImage();
        QCOMPARE(image.pixel(Centre(layout.notes[0].box)), kChordToneColour);
        QCOMPARE(image.pixel(Centre(layout.notes[1].box)), kOutsideColour);
        QVERIFY(HoldsText(image, layout.columns[0].name));   // "C"
        QVERIFY(!HoldsText(image, layout.columns[4].name));  // an empty slot has no name
        QVERIFY(!view->polling());  // nothing runs: the take is kept, not growing
    }

    void itFollowsTheTakePlayStartsAndRestsAfterStop() {
        Takes takes;  // outlives the window, which ends a running take as it closes
        ShellFixture f;
        f.engine.takes = &takes;
        SlotText(f.engine.doc, 0).set("O1/0");
        takes.kept.push_back(FixtureTake(MonotonicNowNs() - 60'000 * kMs));
        f.window->OpenTakeView();
        TakeView* view = f.window->OpenedTakeView();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(view->layout().notes.size(), std::size_t{2});  // the kept take

        f.window->DispatchCommand(kPlayButton);
        QVERIFY(takes.running);
        QVERIFY(view->polling());
        QCOMPARE(view->shownTake(), 0);
        QVERIFY(view->layout().notes.empty());  // the new take, nothing played yet
        // A tick and keys played while it runs come into the view by themselves.
        const std::int64_t now = MonotonicNowNs();
        RecordTakeTick(takes, now, 1000, 8, false, 0, 0);
        RecordTakeInput(takes, now, {0x92, 60, 100});
        RecordTakeInput(takes, now + 1 * kMs, {0x92, 60, 0});
        QTRY_COMPARE(view->layout().notes.size(), std::size_t{1});
        QCOMPARE(view->layout().notes[0].role, NoteRole::ChordTone);
        RecordTakeInput(takes, MonotonicNowNs(), {0x92, 66, 100});
        QTRY_COMPARE(view->layout().notes.size(), std::size_t{2});
        QCOMPARE(view->layout().notes[1].role, NoteRole::Outside);

        // The menu lists the running take first, shown, and the kept one after it.
        emit view->takeMenu()->aboutToShow();
        const QStringList texts = MenuTexts(*view->takeMenu());
        QCOMPARE(texts.size(), 5);
        QCOMPARE(texts.mid(0, 3), QStringList({QString::fromUtf8("演奏を書き出す…"),
                                               QString::fromUtf8("演奏を楽譜に書き出す…"),
                                               QStringLiteral("-")}));
        QVERIFY(texts[3].endsWith(QString::fromUtf8("演奏中")));
        QVERIFY(view->takeMenu()->actions()[3]->isChecked());

        f.window->DispatchCommand(kStopButton);
        QVERIFY(!takes.running);
        QVERIFY(!view->polling());
        QCOMPARE(view->layout().notes.size(), std::size_t{2});  // now kept, still shown
        view->takeMenu()->actions()[4]->trigger();               // the earlier take
        QCOMPARE(view->shownTake(), 1);
        QCOMPARE(view->layout().notes.size(), std::size_t{2});
        QCOMPARE(view->layout().notes[0].box.x, 168);
        QCOMPARE(view->layout().notes[0].role, NoteRole::ChordTone);
    }
};

QTEST_MAIN(TakeViewTest)
#include "take_view_qtest.moc"
