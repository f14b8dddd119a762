// Dragging the loop out: the .mid the theme cell's drag carries (two passes of the current
// theme in the アルペジオ box's mode) is received by a drop target of the test's own as one local
// file that a MIDI reader takes; Ctrl and a press on the cell wait to see whether a drag comes,
// and a Ctrl+click without one opens the theme dialog as a click does.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <QtTest>
#include <cstdio>
#include <memory>

#include "shell/main_controls.h"
#include "shell/theme_drag.h"
#include "shell_fixture.h"
#include "widgets/fonts.h"

namespace {

// A drop target as a file manager or a sequencer is one: it takes local files.
class DropTarget final : public QWidget {
  public:
    DropTarget() { setAcceptDrops(true); }
    QList<QUrl> received;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        received = event->mimeData()->urls();
        event->acceptProposedAction();
    }
};

// What the test's MIDI reader (mido) makes of a file: its lines.
QStringList ReadMidi(const QString& path) {
    const QString command = QStringLiteral("/usr/bin/python3 " SORVANTA_SOURCE_DIR
                                           "/tests/export/read_midi.py '%1' 2>&1")
                                .arg(path);
    FILE* pipe = popen(command.toLocal8Bit().constData(), "r");
    QByteArray out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    if (status != 0) qWarning("%s", out.constData());
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

// Strikes on the parts' track: note-ons with a velocity.
int Strikes(const QStringList& lines) {
    int n = 0;
    for (const QString& line : lines) {
        const QStringList f = line.split(' ');
        n += f.size() == 6 && f[0] == "message" && f[1] == "1" && f[3].startsWith('9') && f[5] != "0";
    }
    return n;
}

}  // namespace

class ThemeDragTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Block chords, then arpeggios: two passes each, the theme's name on the file and its track.
    void theDropTargetGetsTwoPassesOfTheThemeInTheBoxsMode() {
        ShellFixture f;
        f.engine.themeName.set("Evening Song");
        for (int p = 0; p < kSlotCount; ++p) SlotText(f.engine.doc, p).set("0");
        SlotText(f.engine.doc, 0).set("O1/0");
        SlotText(f.engine.doc, 8).set("O5/0");
        int strikes[2] = {};
        for (const int arpeggio : {0, 1}) {
            f.engine.doc.arpeggio.set(arpeggio ? "1" : "0");
            std::string error;
            const QString path = ThemeMidiForDrag(
                f.engine, QStringLiteral(SORVANTA_BINARY_DIR "/src/export/sorvanta-export"), error);
            QVERIFY2(!path.isEmpty(), error.c_str());

            DropTarget target;
            const std::unique_ptr<QMimeData> data(ThemeDragData(path));
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(&target, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton,
                            Qt::NoModifier);
            QApplication::sendEvent(&target, &drop);
            QVERIFY(drop.isAccepted());
            QCOMPARE(target.received.size(), 1);
            QVERIFY(target.received[0].isLocalFile());
            const QString file = target.received[0].toLocalFile();
            QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Evening Song.mid"));

            const QStringList lines = ReadMidi(file);
            QVERIFY(lines.contains(QStringLiteral("name 0 Evening Song")));
            // 4/4: a pass is eight measures of block chords (15360 ticks) or sixteen of
            // arpeggios (30720); the file holds two.
            QVERIFY(lines.contains(arpeggio ? QStringLiteral("end 1 61440")
                                            : QStringLiteral("end 1 30720")));
            strikes[arpeggio] = Strikes(lines);
            QFile::remove(file);
        }
        // Block chords strike each chord's notes together once, arpeggios one note on each of the
        // measure's eight eighths: the arpeggio file strikes more.
        QVERIFY(strikes[0] > 0);
        QVERIFY(strikes[1] > strikes[0]);
    }

    // Ctrl and a press on the theme cell may be the drag's start, so the open dialog waits for
    // the release: a Ctrl+click without a move opens it then, once, as a plain click does at once.
    void aCtrlClickWithoutADragStillOpensTheDialog() {
        ShellFixture f;
        QVERIFY(f.ShowActive());
        int opened = 0;
        f.runOpenDialog = [&](QWidget*) {
            ++opened;
            return std::optional<std::string>();
        };
        QWidget* cell = f.window->Control(kThemeCell);
        QTest::mousePress(cell, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 10));
        QCOMPARE(opened, 0);
        QTest::mouseRelease(cell, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 10));
        QCOMPARE(opened, 1);
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QCOMPARE(opened, 2);
    }
};

QTEST_MAIN(ThemeDragTest)
#include "theme_drag_qtest.moc"
