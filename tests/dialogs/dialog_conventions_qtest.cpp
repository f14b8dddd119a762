// What the seven dialogs share: frame, size and control geometry from dialog units, the dark look,
// radio groups, focus and the keyboard, centring, and a picture of each.
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <memory>

#include "dialog_bench.h"
#include "dialogs/choice_dialog.h"
#include "dialogs/chord_dialog.h"
#include "dialogs/instrument_dialog.h"
#include "dialogs/scroll_value_dialog.h"
#include "widgets/fonts.h"

namespace {

// Checks the behaviour the seven dialogs share by building them from their template names and
// running the same assertions over them. This name list feeds AddDialogRows, which makes one data
// row per dialog, and MakeDialog turns a row's name back into a dialog over the bench's context.
// Expected geometry is recomputed here from font metrics through Pixels instead of being asked of
// the dialog. Tests that must leave the program untouched compare Snapshots from Take. Tests of
// focus and keys first wait until the dialog's window is active, since keyboard focus depends on
// it.
const char* const kAllDialogs[] = {"IDD_CHORD", "IDD_KEY",  "IDD_BEAT", "IDD_BPM",
                                   "IDD_SOUND", "IDD_DIST", "IDD_VELO"};

// The last return is the fallback: a name that matches none of the tests above it yields the
// velocity dialog, so a new dialog needs its own line here. The check of the template name in
// frameIsModalWithCaptionAndCloseBoxOnly would expose a missing one. The chord dialog opens on
// slot code 30, which is firstHalves[2]. The dialog works on the bench's context, so callers
// declare the bench first and it is destroyed last.
std::unique_ptr<TemplateDialog> MakeDialog(DialogBench& bench, const QString& name) {
    if (name == "IDD_CHORD") return std::make_unique<ChordDialog>(bench.context, 30);
    if (name == "IDD_KEY") return std::make_unique<ChoiceDialog>(bench.context, kKeyChoice);
    if (name == "IDD_BEAT") return std::make_unique<ChoiceDialog>(bench.context, kMeterChoice);
    if (name == "IDD_BPM")
        return std::make_unique<ScrollValueDialog>(bench.context, kTempoScroll, Part::Bass);
    if (name == "IDD_SOUND") return std::make_unique<InstrumentDialog>(bench.context, Part::Treble);
    if (name == "IDD_DIST") return std::make_unique<ChoiceDialog>(bench.context, kRangeChoice);
    return std::make_unique<ScrollValueDialog>(bench.context, kVelocityScroll, Part::Treble);
}

// Shared by the _data functions that run over all dialogs. The name is both the row label and the
// value, so a failing row tells which dialog it was.
void AddDialogRows() {
    QTest::addColumn<QString>("name");
    for (const char* name : kAllDialogs) QTest::newRow(name) << QString(name);
}

// Round to the nearest pixel, halves up.
int Pixels(int dialogUnits, int base, int divisor) {
    // Adding half the divisor before the truncating division does the rounding: 5 units at base 6
    // over 4 is (30 + 2) / 4 = 8, from an exact 7.5. This holds for values that are not negative,
    // as all those in the table are.
    return (dialogUnits * base + divisor / 2) / divisor;
}

// The whole document and what the after-OK sequences would touch.
struct Snapshot {
    // Eight named document texts come first, then one text per slot. Equality compares the list in
    // order, so Take must keep the order fixed.
    QStringList texts;
    int periodMs;
    int steps;
    bool operator==(const Snapshot&) const = default;
};

// Copies the values out of the engine, so a snapshot taken earlier does not follow later changes.
// A new document field has to be added here, or the tests that expect no change will not notice
// it.
Snapshot Take(DialogBench& bench) {
    const ThemeDocument& doc = bench.engine.doc;
    Snapshot snapshot{{Text(doc.key), Text(doc.meter), Text(doc.bpm), Text(doc.bassProgram),
                       Text(doc.trebleProgram), Text(doc.rangeNote), Text(doc.trebleVelocity),
                       Text(doc.bassVelocity)},
                      bench.engine.playback.periodMs,
                      bench.engine.pattern.steps};
    for (int p = 0; p < kSlotCount; ++p) snapshot.texts << Text(SlotText(doc, p));
    return snapshot;
}

}  // namespace

class DialogConventionsTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before the first test, so the substitutions are in place before any dialog or font
    // metric is made.
    void initTestCase() { InstallFontSubstitutions(); }

    void sizesAndPositionsComeFromDialogUnits() {
        DialogBench bench;
        QFont font(QString::fromUtf8(kDialogFaceName));
        font.setPointSize(9);
        const QFontMetrics metrics(font);
        // The average letter width, rounded to the nearest pixel. The 52 letters divided by 26
        // give the width of a pair, and adding 1 before halving rounds up: an advance of 338 gives
        // 13, then 14 / 2 = 7. The order of the integer divisions matters, since another order can
        // differ by a pixel.
        const int baseX =
            (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                 26 +
             1) /
            2;
        const int baseY = metrics.height();
        qInfo("dialog font %s, base units %d x %d", qPrintable(QFontInfo(font).family()), baseX,
              baseY);

        // Positions and sizes are in dialog units. Horizontal values scale by baseX over 4 and
        // vertical ones by baseY over 8, so at base units 7 x 16 a 50 x 14 button would be 88 x 28
        // pixels.
        const struct {
            const char* dialog;
            int id;  // 0: the dialog's client area
            int x, y, w, h;
        } cases[] = {
            {"IDD_CHORD", 0, 0, 0, 323, 182},     {"IDD_CHORD", 1336, 200, 159, 50, 14},
            {"IDD_CHORD", 1307, 24, 104, 64, 10}, {"IDD_CHORD", 1340, 213, 14, 92, 140},
            {"IDD_KEY", 0, 0, 0, 157, 246},       {"IDD_KEY", 1469, 89, 194, 40, 10},
            {"IDD_BEAT", 0, 0, 0, 209, 196},      {"IDD_BEAT", 1505, 24, 107, 38, 10},
            {"IDD_BPM", 0, 0, 0, 186, 95},        {"IDD_BPM", 1606, 5, 42, 176, 11},
            {"IDD_BPM", 1607, 83, 23, 19, 8},     {"IDD_SOUND", 0, 0, 0, 186, 198},
            {"IDD_SOUND", 1703, 5, 5, 176, 169},  {"IDD_DIST", 0, 0, 0, 435, 168},
            {"IDD_DIST", 1874, 377, 5, 52, 139},  {"IDD_DIST", 1865, 384, 124, 38, 10},
            {"IDD_VELO", 1609, 94, 76, 50, 14},
        };
        for (const auto& c : cases) {
            const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, c.dialog);
            QCOMPARE(dialog->baseUnits().x, baseX);
            QCOMPARE(dialog->baseUnits().y, baseY);
            const QRect expected(Pixels(c.x, baseX, 4), Pixels(c.y, baseY, 8),
                                 Pixels(c.w, baseX, 4), Pixels(c.h, baseY, 8));
            // QWidget::size() leaves out the window frame, so id 0 compares the client area and
            // not the outer window.
            const QRect actual =
                c.id == 0 ? QRect(QPoint(0, 0), dialog->size()) : dialog->control(c.id)->geometry();
            QCOMPARE(actual, expected);
        }
    }

    void dialogFontIsAJapaneseGothicFace() {
        DialogBench bench;
        const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, "IDD_CHORD");
        // QFontInfo reports the face that was really matched, whereas QFont::family() would just
        // repeat the requested name.
        const QFontInfo info(dialog->control(1324)->font());
        QVERIFY2(info.family().contains("Gothic") || info.family().contains("ゴシック"),
                 qPrintable(info.family()));
        QCOMPARE(dialog->font().pointSize(), 9);
    }

    void frameIsModalWithCaptionAndCloseBoxOnly_data() { AddDialogRows(); }
    void frameIsModalWithCaptionAndCloseBoxOnly() {
        QFETCH(QString, name);
        DialogBench bench;
        const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, name);
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(dialog->isModal());
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());  // fixed size
        QCOMPARE(QString(dialog->dialogTemplate().name), name);
    }

    void centredOnTheWorkAreaOfTheOwnersScreen_data() { AddDialogRows(); }
    void centredOnTheWorkAreaOfTheOwnersScreen() {
        QFETCH(QString, name);
        DialogBench bench;
        // Puts the owner near the top left corner, so that a dialog centred on its owner can be
        // told from one centred on the screen.
        bench.owner.move(10, 10);
        const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, name);
        dialog->show();
        // The frame's size is known once the window system has shown the window, so the geometry
        // is read after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QRect area = bench.owner.screen()->availableGeometry();
        const QRect frame = dialog->frameGeometry();
        // The outer frame is centred, caption included, within the area left free by panels. An
        // area 800 wide at x 0 and a frame 500 wide give x = 150.
        QCOMPARE(frame.x(), area.x() + (area.width() - frame.width()) / 2);
        QCOMPARE(frame.y(), area.y() + (area.height() - frame.height()) / 2);
    }

    void darkBackgroundWhiteTextsStandardControls_data() { AddDialogRows(); }
    void darkBackgroundWhiteTextsStandardControls() {
        QFETCH(QString, name);
        DialogBench bench;
        const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, name);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QImage picture = dialog->grab().toImage();
        // Two opposite corners, set one pixel in from the edges, stand for the background.
        QCOMPARE(picture.pixelColor(1, 1), QColor(50, 50, 50));
        QCOMPARE(picture.pixelColor(picture.width() - 2, picture.height() - 2), QColor(50, 50, 50));

        // The application's palette is the reference for buttons, scroll bars and lists: the dark
        // colours of the dialog must not be inherited by them.
        const QPalette standard = QApplication::palette();
        for (const DialogControl& entry : dialog->dialogTemplate().controls) {
            QWidget* control = dialog->control(entry.id);
            switch (entry.kind) {
                case DialogControlKind::GroupBox:
                case DialogControlKind::Radio:
                case DialogControlKind::Label:
                    QCOMPARE(control->palette().color(QPalette::WindowText), QColor(Qt::white));
                    // With its own background fill off, the control lets the dialog's dark
                    // background show through behind the text.
                    QVERIFY(!control->autoFillBackground());
                    break;
                case DialogControlKind::PushButton:
                case DialogControlKind::HorizontalScrollBar:
                case DialogControlKind::ListBox:
                    for (QPalette::ColorRole role :
                         {QPalette::Button, QPalette::ButtonText, QPalette::Window, QPalette::Base,
                          QPalette::Text}) {
                        QCOMPARE(control->palette().color(role), standard.color(role));
                    }
                    break;
            }
        }
        SaveGrab(*dialog, name);
    }

    void radioTextsAreDrawnInWhite() {
        DialogBench bench;
        const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, "IDD_CHORD");
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QImage picture = dialog->grab().toImage();
        // The text part of "下属調平行調", right of the indicator.
        const QRect radio = dialog->control(1307)->geometry();
        // Counts bright pixels instead of comparing an image, because smoothed glyph edges and the
        // chosen font vary between machines. The background has lightness 50, far below the
        // threshold of 200, so it adds nothing to the count.
        int whitish = 0;
        // Starting a third of the way in leaves out the round indicator, which could be bright
        // itself.
        for (int x = radio.x() + radio.width() / 3; x < radio.right(); ++x) {
            for (int y = radio.top(); y <= radio.bottom(); ++y)
                whitish += picture.pixelColor(x, y).lightness() > 200;
        }
        QVERIFY2(whitish > 20, qPrintable(QString::number(whitish)));
    }

    void templatesHoldTheirTextsInOrder() {
        DialogBench bench;
        const std::unique_ptr<TemplateDialog> chord = MakeDialog(bench, "IDD_CHORD");
        QList<int> ids;
        for (const DialogControl& entry : chord->dialogTemplate().controls) ids << entry.id;
        // The full order is fixed here: three controls first, then the 25 radios 1302 to 1326,
        // then 2000, 1337 and 1336.
        QList<int> expected = {1338, 1339, 1340};
        for (int id = 1302; id <= 1326; ++id) expected << id;
        expected << 2000 << 1337 << 1336;
        QCOMPARE(ids, expected);
        // U+2160 is the Roman numeral one and the next six code points follow in order. For d = 4,
        // button 1313 reads Ⅴ and button 1320 reads Ⅴ7.
        for (int d = 0; d < 7; ++d) {
            QCOMPARE(chord->button(1309 + d)->text(), QString(QChar(0x2160 + d)));
            QCOMPARE(chord->button(1316 + d)->text(), QString(QChar(0x2160 + d)) + "7");
        }
        // U+30CB is the katakana ニ, which looks almost the same as the kanji 二 for two. Given as a
        // code point, the difference stays visible; typing the kanji would make the comparison
        // fail.
        QCOMPARE(chord->button(1324)->text(), QString("第") + QChar(0x30CB) + QString("転回形"));
        QCOMPARE(chord->windowTitle(), QString("コード選択"));

        const std::unique_ptr<TemplateDialog> key = MakeDialog(bench, "IDD_KEY");
        ids.clear();
        for (const DialogControl& entry : key->dialogTemplate().controls) ids << entry.id;
        // Just the first ten ids of the key template are compared. They do not run in numeric
        // order, so sorting the template by id would break this.
        QCOMPARE(ids.mid(0, 10),
                 (QList<int>{1470, 1443, 1444, 1445, 1446, 1447, 1448, 1456, 1437, 1436}));
        QCOMPARE(key->button(1461)->text(), QString("嬰ヘ"));
        QCOMPARE(key->button(1451)->text(), QString("変イ"));

        const std::unique_ptr<TemplateDialog> meter = MakeDialog(bench, "IDD_BEAT");
        QCOMPARE(meter->button(1505)->text(), QString("6 / 4"));
        QCOMPARE(meter->button(1512)->text(), QString("12 / 8"));
        const std::unique_ptr<TemplateDialog> range = MakeDialog(bench, "IDD_DIST");
        QCOMPARE(range->button(1852)->text(), QString("A2"));
        QCOMPARE(qobject_cast<QGroupBox*>(range->control(1873))->title(), QString("A"));
    }

    void radioGroupsAsTheDialogsDefineThem() {
        DialogBench bench;
        // Sizes are listed in group order. In the chord dialog they stand for 1302 to 1308, 1309
        // to 1322, 1323 to 1326, and 2000 alone. An empty list means that the dialog has no radio
        // group.
        const struct {
            const char* dialog;
            QList<int> sizes;
        } cases[] = {{"IDD_CHORD", {7, 14, 4, 1}}, {"IDD_KEY", {24}}, {"IDD_BEAT", {10}},
                     {"IDD_DIST", {56}},           {"IDD_BPM", {}},   {"IDD_SOUND", {}}};
        for (const auto& c : cases) {
            const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, c.dialog);
            QList<int> sizes;
            for (const std::vector<int>& group : dialog->radioGroups()) sizes << int(group.size());
            QCOMPARE(sizes, c.sizes);
        }
        const std::unique_ptr<TemplateDialog> chord = MakeDialog(bench, "IDD_CHORD");
        const std::vector<std::vector<int>> groups = chord->radioGroups();
        // Triads and sevenths form one group of 14, which is why choosing a seventh clears a
        // triad.
        QCOMPARE(groups[1].front(), 1309);
        QCOMPARE(groups[1].back(), 1322);
        QCOMPARE(groups[3], std::vector<int>{2000});
    }

    void onlyPushButtonsAndTheListTakeFocus_data() { AddDialogRows(); }
    // Radios and scroll bars are worked with the mouse and stay out of the Tab order. The test
    // that reaches Cancel from OK with a single Tab depends on this.
    void onlyPushButtonsAndTheListTakeFocus() {
        QFETCH(QString, name);
        DialogBench bench;
        const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, name);
        for (const DialogControl& entry : dialog->dialogTemplate().controls) {
            const bool focusable = dialog->control(entry.id)->focusPolicy() != Qt::NoFocus;
            QCOMPARE(focusable, entry.kind == DialogControlKind::PushButton ||
                                    entry.kind == DialogControlKind::ListBox);
        }
    }

    // The chord and key dialogs start on Cancel and the other five on OK. This decides what Enter
    // does right after opening.
    void focusStartsOnTheFirstTabStop_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("first");
        QTest::newRow("IDD_CHORD") << "IDD_CHORD" << kChordCancel;
        QTest::newRow("IDD_KEY") << "IDD_KEY" << kKeyCancel;
        QTest::newRow("IDD_BEAT") << "IDD_BEAT" << kMeterOk;
        QTest::newRow("IDD_BPM") << "IDD_BPM" << kTempoOk;
        QTest::newRow("IDD_SOUND") << "IDD_SOUND" << kInstrumentOk;
        QTest::newRow("IDD_DIST") << "IDD_DIST" << kRangeOk;
        QTest::newRow("IDD_VELO") << "IDD_VELO" << kVelocityOk;
    }
    void focusStartsOnTheFirstTabStop() {
        QFETCH(QString, name);
        QFETCH(int, first);
        DialogBench bench;
        const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, name);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QCOMPARE(QApplication::focusWidget(), dialog->control(first));
        // The chord and key dialogs have no default button. Qt can make an auto-default button the
        // default when it gains focus, so the check also shows that the focused Cancel has not
        // become one.
        const bool hasDefault = name != "IDD_CHORD" && name != "IDD_KEY";
        bool anyDefault = false;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            anyDefault = anyDefault || button->isDefault();
        QCOMPARE(anyDefault, hasDefault);
    }

    void escapeAndTheCloseBoxLeaveItOpen_data() { AddDialogRows(); }
    void escapeAndTheCloseBoxLeaveItOpen() {
        QFETCH(QString, name);
        DialogBench bench;
        // Taken before the dialog is built, so a change made by its constructor would show as
        // well.
        const Snapshot before = Take(bench);
        const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, name);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // Escape goes to the focused control first and then to the dialog itself, covering both
        // ways the key can arrive. A plain QDialog would reject on either.
        PressKey(*dialog, Qt::Key_Escape);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // QWidget::close() returns false when the close event was ignored, so the refusal is
        // checked as well as the visibility.
        QVERIFY(!CloseBox(*dialog));
        QVERIFY(dialog->isVisible());
        QVERIFY(Take(bench) == before);
        QCOMPARE(bench.refreshes, 0);

        // The program's own shutdown still ends it.
        dialog->done(QDialog::Rejected);
        QVERIFY(!dialog->isVisible());
        QVERIFY(Take(bench) == before);
    }

    void enterRightAfterOpening_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("confirms");
        QTest::newRow("IDD_CHORD cancels") << "IDD_CHORD" << false;
        QTest::newRow("IDD_KEY cancels") << "IDD_KEY" << false;
        QTest::newRow("IDD_BEAT confirms") << "IDD_BEAT" << true;
        QTest::newRow("IDD_BPM confirms") << "IDD_BPM" << true;
        QTest::newRow("IDD_SOUND confirms") << "IDD_SOUND" << true;
        QTest::newRow("IDD_DIST confirms") << "IDD_DIST" << true;
        QTest::newRow("IDD_VELO confirms") << "IDD_VELO" << true;
    }
    void enterRightAfterOpening() {
        QFETCH(QString, name);
        QFETCH(bool, confirms);
        DialogBench bench;
        const Snapshot before = Take(bench);
        const std::unique_ptr<TemplateDialog> dialog = MakeDialog(bench, name);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // The key goes to the focused control: Cancel in the chord and key dialogs, OK in the
        // rest.
        PressKey(*dialog, Qt::Key_Return);
        // After a cancel the choice is empty and apply returns before it counts a refresh, which
        // gives the expected 0 below.
        bench.apply(dialog->choice());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(confirms ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(bench.refreshes, confirms ? 1 : 0);
        if (!confirms) {
            QVERIFY(Take(bench) == before);
            // Here the preview messages count too: opening and cancelling must send nothing at
            // all.
            QVERIFY(bench.messages().empty());
        }
        // OK on an empty slot would have stored the defaults O1/0, so the remaining 0 shows that
        // Enter did not confirm.
        if (name == "IDD_CHORD") QCOMPARE(Text(bench.engine.doc.firstHalves[2]), QString("0"));
    }

    void enterWithTheListFocusedPressesTheDefaultOk() {
        DialogBench bench;
        InstrumentDialog dialog(bench.context, Part::Treble);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Focus is moved off OK, so the later Enter reaches the list and has to be passed on to
        // the default button.
        dialog.list()->setFocus();
        QTest::keyClick(dialog.list(), Qt::Key_Down);  // 002 - Bright Piano, previewed
        // Key_Enter is the keypad key, while the other tests press Key_Return, so both are
        // covered.
        PressKey(dialog, Qt::Key_Enter);
        bench.apply(dialog.choice());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Text(bench.engine.doc.trebleProgram), QString("2"));
    }

    void enterOnTheFocusedCancelCancelsEvenWithADefaultOk() {
        DialogBench bench;
        ScrollValueDialog dialog(bench.context, kTempoScroll, Part::Bass);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Moves the value first, so that the 120 still stored at the end shows the change was
        // dropped. The action works without focus, which the scroll bar does not take.
        dialog.scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // One Tab leads from OK to Cancel. OK is still the default button, but Enter must go to
        // the button that has the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.control(kTempoCancel));
        PressKey(dialog, Qt::Key_Return);
        bench.apply(dialog.choice());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(Text(bench.engine.doc.bpm), QString("120"));
    }
};

QTEST_MAIN(DialogConventionsTest)
#include "dialog_conventions_qtest.moc"
