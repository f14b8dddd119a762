// The main window as it starts: its texts, its controls, its placement and what it paints.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "harmony/harmony_types.h"
#include "shell/main_painting.h"
#include "shell_fixture.h"
#include "widgets/cell_label.h"
#include "widgets/fonts.h"

namespace {

// Compares a newly built main window with fixed expectations: a table of its controls in creation
// order, its default texts, its size and place, and single pixels of its picture. Tests that need
// a window make their own ShellFixture, so they share only the font substitutions and the
// application setting made in initTestCase. The kind in a table row selects the widget class and
// the properties that are checked. Painted text is tested by counting dark or light pixels in an
// area, while rulers and background are compared by exact colour. The custom main prepares the
// offscreen screen before the application object exists, since the platform is chosen at that
// moment.
enum class Kind { Chord, Value, Check, Button };

struct ExpectedControl {
    int id;
    Kind kind;
    // Compared for buttons only. The check box must have no text whatever stands here, and the
    // cells' texts are checked in the test of the defaults.
    const char* text;
    // Relative to the window's client area, as QWidget::geometry() gives it for a child.
    QRect geometry;
};

// The window's face, in creation order.
const ExpectedControl kExpected[] = {
    {1001, Kind::Chord, "", {20, 20, 90, 28}},
    {1002, Kind::Chord, "", {120, 20, 90, 28}},
    {1003, Kind::Chord, "", {220, 20, 90, 28}},
    {1004, Kind::Chord, "", {320, 20, 90, 28}},
    {1005, Kind::Chord, "", {420, 20, 90, 28}},
    {1006, Kind::Chord, "", {520, 20, 90, 28}},
    {1007, Kind::Chord, "", {620, 20, 90, 28}},
    {1008, Kind::Chord, "", {720, 20, 90, 28}},
    {1009, Kind::Chord, "", {20, 80, 90, 28}},
    {1010, Kind::Chord, "", {120, 80, 90, 28}},
    {1011, Kind::Chord, "", {220, 80, 90, 28}},
    {1012, Kind::Chord, "", {320, 80, 90, 28}},
    {1013, Kind::Chord, "", {420, 80, 90, 28}},
    {1014, Kind::Chord, "", {520, 80, 90, 28}},
    {1015, Kind::Chord, "", {620, 80, 90, 28}},
    {1016, Kind::Chord, "", {720, 80, 90, 28}},
    {1017, Kind::Value, "", {120, 160, 80, 28}},
    {1018, Kind::Value, "", {420, 160, 80, 28}},
    {1019, Kind::Value, "", {720, 160, 80, 28}},
    {1021, Kind::Value, "", {120, 200, 80, 28}},
    {1022, Kind::Value, "", {420, 200, 80, 28}},
    {1020, Kind::Value, "", {120, 250, 680, 28}},
    {1023, Kind::Check, "", {720, 209, 13, 13}},
    {1024, Kind::Value, "", {120, 300, 80, 28}},
    {1025, Kind::Value, "", {350, 300, 50, 28}},
    {1026, Kind::Value, "", {450, 300, 50, 28}},
    {1200, Kind::Button, "保存", {520, 300, 80, 28}},
    {1201, Kind::Button, "再生", {620, 300, 80, 28}},
    {1202, Kind::Button, "停止", {720, 300, 80, 28}},
    {3000, Kind::Button, "+", {200, 200, 20, 28}},
    {3001, Kind::Button, "-", {220, 200, 20, 28}},
    {3002, Kind::Button, "+", {500, 200, 20, 28}},
    {3003, Kind::Button, "-", {520, 200, 20, 28}},
};

// qRgb sets full alpha, as pixel() does for an RGB32 image, so both constants can be compared with
// == without a mask.
const QRgb kBackground = qRgb(50, 50, 50);
const QRgb kWhite = qRgb(255, 255, 255);

// Counts pixels with a grey value below 100. The window background has grey 50 and would count
// too, so the area has to lie wholly inside a white cell. QRect's bottom() and right() are the
// last rows and columns inside it, hence the <= in both loops.
int DarkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += qGray(image.pixel(x, y)) < 100;
    return count;
}

// The counterpart for light text on the dark background. The white inside of a cell would count as
// well, so the area has to keep clear of the cells.
int WhitePixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += qGray(image.pixel(x, y)) > 200;
    return count;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        // Closing the window of one test must not end the application that the next ones still
        // use.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // The window is never shown here: the texts have to be in place from construction alone,
    // without a paint or a command.
    void showsTheDefaultsAfterStart() {
        ShellFixture f;
        QCOMPARE(f.CellText(1017), QString::fromUtf8("ハ長調"));
        QCOMPARE(f.CellText(1018), QString::fromUtf8("4 / 4"));
        QCOMPARE(f.CellText(1019), QString("120"));
        QCOMPARE(f.CellText(1021), QString("001"));
        QCOMPARE(f.CellText(1022), QString("001"));
        QCOMPARE(f.CellText(1020), QString(""));
        QCOMPARE(f.CellText(1024), QString("C4"));
        QCOMPARE(f.CellText(1025), QString("127"));
        QCOMPARE(f.CellText(1026), QString("127"));
        QVERIFY(!f.CheckBox()->isChecked());
        for (int id = 1001; id <= 1016; ++id) QCOMPARE(f.CellText(id), QString(""));
        // The document behind it: `arpeggio` stays empty until the first command, no theme name,
        // and the frame of range note 60.
        QCOMPARE(f.engine.doc.arpeggio.view(), std::string_view(""));
        QCOMPARE(f.engine.doc.themeName, nullptr);
        // The C major scale from 60 upwards, in semitones 0, 2, 4, 5, 7, 9 and 11, one note per
        // letter.
        const Note frame60[kLetterCount] = {60, 62, 64, 65, 67, 69, 71};
        QVERIFY(std::equal(std::begin(frame60), std::end(frame60), f.engine.frame.note));
        // Creation computes no harmony and arms nothing.
        QVERIFY(!f.timer.armed());
        // Building the window sends nothing to the MIDI output, not even a reset or a program
        // change.
        QVERIFY(f.Messages().empty());
    }

    void createsEveryControlInOrderWithItsGeometry() {
        ShellFixture f;
        QList<QWidget*> created;
        // children() keeps the order in which children were added, which is what makes the order
        // testable; raising or lowering a control would change it. Children without a `commandId`
        // are not controls of the table and are passed over.
        for (QObject* child : f.window->children()) {
            if (child->property("commandId").isValid())
                created.append(qobject_cast<QWidget*>(child));
        }
        // Has to come before the loop: it leaves the test on a mismatch, so the index below cannot
        // run past the end of kExpected.
        QCOMPARE(created.size(), qsizetype(std::size(kExpected)));
        for (int i = 0; i < created.size(); ++i) {
            const ExpectedControl& want = kExpected[i];
            QWidget* control = created[i];
            // The id serves as the failure message, since otherwise a failing check in the loop
            // would not tell which control it was.
            const QByteArray where = QByteArray::number(want.id);
            QVERIFY2(control->property("commandId").toInt() == want.id, where);
            QVERIFY2(control == f.window->Control(want.id), where);
            QVERIFY2(control->geometry() == want.geometry, where);
            // isVisible() would be false for each control while the window itself is hidden; this
            // asks whether the control would show along with the window.
            QVERIFY2(control->isVisibleTo(f.window.get()), where);
            switch (want.kind) {
                case Kind::Chord:
                case Kind::Value: {
                    auto* cell = qobject_cast<CellLabel*>(control);
                    QVERIFY2(cell != nullptr, where);
                    // The alignment is compared as a whole, so an additional flag on a cell fails
                    // as well.
                    const Qt::Alignment horizontal =
                        want.kind == Kind::Chord ? Qt::AlignHCenter : Qt::AlignLeft;
                    QVERIFY2(cell->alignment() == (horizontal | Qt::AlignVCenter), where);
                    QVERIFY2(!cell->wordWrap(), where);
                    break;
                }
                case Kind::Check: {
                    auto* box = qobject_cast<QCheckBox*>(control);
                    QVERIFY2(box != nullptr && box->text().isEmpty(), where);
                    break;
                }
                case Kind::Button: {
                    auto* button = qobject_cast<QPushButton*>(control);
                    // Leaves the test on a null cast, so the text below is read only from a real
                    // button.
                    QVERIFY2(button != nullptr, where);
                    QVERIFY2(button->text() == QString::fromUtf8(want.text), where);
                    break;
                }
            }
        }
        // No keyboard navigation between the controls.
        for (QWidget* control : created) QVERIFY(!(control->focusPolicy() & Qt::TabFocus));
    }

    void isAFixedCentredWindowWithCaptionAndIcon() {
        // Half the difference, cut towards zero: 849 - 850 = -1 gives 0, where rounding down would
        // give -1; 848 - 850 = -2 gives -1; 1024 - 375 = 649 gives 324.
        const struct {
            int screen, window, origin;
        } centring[] = {
            {849, 850, 0}, {848, 850, -1}, {1280, 850, 215}, {1024, 375, 324}, {600, 375, 112}};
        for (const auto& c : centring) QCOMPARE(CentredOrigin(c.screen, c.window), c.origin);

        ShellFixture f;
        MainWindow& w = *f.window;
        w.show();
        // The frame margins read below are dependable only once the window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString("Sorvanta"));
        // Where the platform reports a frame, the frame is 850 x 375 (the offscreen platform draws
        // none but reports one of 2 pixels); with none, the client area is.
        const QMargins frame = w.windowHandle()->frameMargins();
        // With a frame of 2 pixels on each side the client area is 846 x 371; without a frame it
        // is 850 x 375.
        const QSize client(850 - frame.left() - frame.right(), 375 - frame.top() - frame.bottom());
        QCOMPARE(w.frameGeometry().size(), QSize(850, 375));
        QCOMPARE(w.size(), client);
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(w.minimumSize(), client);
        QCOMPARE(w.maximumSize(), client);
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // pos() is the corner of the frame, not of the client area, so the centring takes the full
        // 850 x 375.
        QCOMPARE(w.pos(),
                 QPoint(CentredOrigin(screen.width(), 850), CentredOrigin(screen.height(), 375)));
        if (screen == QSize(1280, 1024)) QCOMPARE(w.pos(), QPoint(215, 324));
        // The icon comes just after the first frame.
        QTRY_VERIFY(!w.windowIcon().isNull());
        const QIcon icon = w.windowIcon();
        QCOMPARE(icon.availableSizes().size(), 7);
        // QIcon does not enlarge a pixmap beyond its source, so an exact size shows that a large
        // enough image is present.
        for (int size : {16, 32, 256}) QCOMPARE(icon.pixmap(size, size).size(), QSize(size, size));
    }

    void startsWhatTheFirstFrameDoesNotNeedAfterIt() {
        {
            ShellFixture f;
            int runs = 0;
            f.window->StartAfterFirstFrame([&] { ++runs; });
            // Events run while the window is still hidden, which shows that a turn of the event
            // loop alone does not set off the start.
            QCoreApplication::processEvents();
            QCOMPARE(runs, 0);  // nothing painted yet
            f.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
            // Being exposed may come before the start has run, hence the retrying comparison.
            QTRY_COMPARE(runs, 1);
            // Asks for a second paint, which must not run the start again.
            f.window->update();
            QTest::qWait(50);
            QCOMPARE(runs, 1);  // once
        }
        {
            // A Play before the first frame finds the start made first: what the start opens
            // then hears the program changes of this Play.
            ShellFixture f;
            // A value other than 0, so that a start that never ran cannot pass for one that found
            // no messages.
            std::size_t messagesAtStart = 99;
            f.window->StartAfterFirstFrame([&] { messagesAtStart = f.Messages().size(); });
            // The window is not shown and no event loop runs before the checks, so the start has
            // to happen inside this call, ahead of the first message.
            f.window->DispatchCommand(kPlayButton);
            QCOMPARE(messagesAtStart, std::size_t{0});
            QVERIFY(!f.Messages().empty());
        }
        {
            // A window closed before its first frame starts nothing.
            ShellFixture f;
            bool ran = false;
            f.window->StartAfterFirstFrame([&] { ran = true; });
            f.window->close();
            // Gives a start that was wrongly left queued the time to run and be noticed.
            QTest::qWait(20);
            QVERIFY(!ran);
        }
    }

    void labelFontIsAJapaneseFaceWithA15PixelCell() {
        const QFont font = MakeLabelFont();
        const QFontMetrics metrics(font);
        // height() is ascent plus descent, without the leading between lines.
        QCOMPARE(metrics.height(), 15);
        // QFontInfo tells the family that was really matched, while QFont::family() would only
        // repeat the one asked for.
        QVERIFY2(QFontInfo(font).family().contains("Gothic", Qt::CaseInsensitive) ||
                     QFontInfo(font).family().contains("CJK"),
                 qPrintable(QFontInfo(font).family()));
        // Kana, kanji, Latin letters and the full-width colon all come from that one face.
        for (const PaintedLabel& label : kPaintedLabels) {
            for (QChar c : QString::fromUtf8(label.text)) QVERIFY2(metrics.inFont(c), label.text);
        }
    }

    void paintsBackgroundCellsRulersAndLabels() {
        ShellFixture f;
        // Only the first slot gets a chord, so the second cell stays empty for comparison. The
        // text goes straight into the document, hence the RefreshDisplay before the window is
        // shown.
        SlotText(f.engine.doc, 0).set("O57/1");
        f.window->RefreshDisplay();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        const QImage image = f.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Holds at a device pixel ratio of 1. On a scaled screen the picture would be larger and
        // the coordinates below would miss their targets.
        QCOMPARE(image.size(), f.window->size());
        // The picture is kept for looking at after a run, in the folder named by the environment
        // variable or else in the temporary directory.
        const QString folder = qEnvironmentVariable("SORVANTA_ARTIFACT_DIR", QDir::tempPath());
        QDir().mkpath(folder);
        QVERIFY(image.save(folder + "/main_window.png"));

        struct Point {
            int x, y;
            QRgb colour;
        };
        // Edges are pinned from both sides: a tick is white at y 55 and background at y 54, and
        // the baseline is white at x 20 and 820 but background at 19 and 821. A shift by one pixel
        // therefore fails.
        const Point points[] = {
            // Background between and around the controls.
            {2, 2, kBackground},
            {400, 150, kBackground},
            {840, 365, kBackground},
            {110, 34, kBackground},
            // The upper ruler: measure ticks 55-69, half ticks 65-69, baseline y 70 from 20 to 820.
            {20, 55, kWhite},
            {20, 69, kWhite},
            {20, 54, kBackground},
            {820, 55, kWhite},
            {120, 65, kWhite},
            {120, 69, kWhite},
            {120, 64, kBackground},
            {720, 65, kWhite},
            {20, 70, kWhite},
            {420, 70, kWhite},
            {820, 70, kWhite},
            {19, 70, kBackground},
            {821, 70, kBackground},
            {420, 71, kBackground},
            {21, 60, kBackground},
            // The lower ruler: the same 60 pixels further down.
            {20, 115, kWhite},
            {620, 129, kWhite},
            {520, 125, kWhite},
            {520, 124, kBackground},
            {20, 130, kWhite},
            {820, 130, kWhite},
            {821, 130, kBackground},
            {820, 131, kBackground},
            // Inside the cells: white.
            {40, 94, kWhite},
            {195, 174, kWhite},
            {790, 264, kWhite},
            {495, 314, kWhite},
        };
        for (const Point& p : points) {
            // The message gives the colour found as six hex digits, with the alpha byte masked
            // off.
            QVERIFY2(image.pixel(p.x, p.y) == p.colour,
                     qPrintable(QString("(%1, %2) is #%3")
                                    .arg(p.x)
                                    .arg(p.y)
                                    .arg(image.pixel(p.x, p.y) & 0xFFFFFF, 6, 16, QChar('0'))));
        }
        // The cells' double frame is neither the background nor the white text area.
        for (QPoint corner : {QPoint(20, 20), QPoint(109, 47), QPoint(799, 277)}) {
            // The corners are the outermost pixels of their cells: the first cell, 90 x 28 at (20,
            // 20), ends at (20 + 90 - 1, 20 + 28 - 1) = (109, 47), and the wide one at (120 + 680
            // - 1, 250 + 28 - 1) = (799, 277).
            const QRgb c = image.pixel(corner);
            QVERIFY(c != kWhite && c != kBackground);
        }
        // Texts in the default (dark) colour on white: the chord label, the key name, the buttons.
        QVERIFY(DarkPixels(image, QRect(23, 23, 84, 22)) > 10);
        // The area is the cell 3 pixels in from each side, 80 - 6 = 74 by 28 - 6 = 22, so that the
        // frame is not counted as text.
        QVERIFY(DarkPixels(image, QRect(123, 163, 74, 22)) > 10);
        // Zero in an empty cell shows that the same inset really leaves out the frame, so the
        // counts above come from the text alone.
        QCOMPARE(DarkPixels(image, QRect(123, 23, 84, 22)), 0);  // empty chord cell
        // The painted labels are white, from their top-left corner on; "調：" lies within 20-50.
        QVERIFY(WhitePixels(image, QRect(20, 165, 30, 15)) > 10);
        // Ends at x 620 + 95 - 1 = 714, short of the check box that starts at 720.
        QVERIFY(WhitePixels(image, QRect(620, 205, 95, 15)) > 30);  // アルペジオ：
        // Rows 150 to 163, and columns up to 109, short of the key cell at 120.
        QCOMPARE(WhitePixels(image, QRect(20, 150, 90, 14)), 0);    // nothing above the labels
    }
};

// The offscreen platform's screen is 800 x 800 unless told otherwise; give it the 1280 x 1024 of
// the checks under Xvfb, on which the centred window starts at (215, 324).
int main(int argc, char** argv) {
    // Declared before the application so that it is destroyed after it, and the configuration file
    // stays in place for the whole run.
    QTemporaryDir folder;
    // Only the bare name is replaced. Another platform, or offscreen with arguments of its own, is
    // left as it is, and so is everything when no temporary folder could be made.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && folder.isValid()) {
        const QString config = folder.filePath("screen.json");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(
                R"({"windowFrameMargins": true, "screens": [{"name": "Screen", "x": 0, "y": 0,)"
                R"( "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            // Closing writes out what is still buffered, so the platform plugin reads the complete
            // file.
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        }
    }
    // The constructor reads QT_QPA_PLATFORM, so the variable has to be set by now; this is why the
    // file has its own main in place of QTEST_MAIN.
    QApplication application(argc, argv);
    MainWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "main_window_qtest.moc"
