// A file dropped on the main window opens as the theme cell's open dialog would open it; a drop
// of anything but exactly one local file is refused and changes nothing.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "shell_fixture.h"
#include "themefile/theme_file.h"
#include "widgets/fonts.h"

namespace {

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A theme in E minor, 3 / 4, at 90 BPM with a chord in the first slot.
const QByteArray kTheme =
    "16\r\n5\r\n90\r\n33\r\n41\r\n0\r\nO1/0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
    "0\r\n0\r\n0\r\n0\r\n0\r\n64\r\n100\r\n90";

struct DropResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
};

// Drags `data` over the middle of the window's background and drops it there.
DropResult Drop(ShellFixture& f, QMimeData& data) {
    const QPoint where(300, 140);  // between the rows of cells
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.window.get(), &enter);
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.window.get(), &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

}  // namespace

class ThemeDropTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Opening while playing: the theme is shown, playback stops, and Ctrl+Z gives back the
    // document and the empty theme cell.
    void oneLocalFileOpensAsATheme() {
        QTemporaryDir folder;
        const QString path = folder.path() + "/dropped.txt";
        WriteAll(path, kTheme);
        ShellFixture f;
        QVERIFY(f.ShowActive());
        SlotText(f.engine.doc, 0).set("O5/0");
        f.window->DispatchCommand(kPlayButton);
        QVERIFY(f.timer.armed());
        const std::string before = ThemeFileText(f.engine.doc);

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const DropResult result = Drop(f, data);
        QVERIFY(result.enterAccepted);
        QVERIFY(result.dropAccepted);
        QCOMPARE(ThemeFileText(f.engine.doc), std::string(kTheme.constData()));
        QCOMPARE(f.CellText(kThemeCell), QString("dropped"));
        QCOMPARE(f.CellText(kTempoCell), QString("90"));
        QVERIFY(!f.timer.armed());
        QCOMPARE(f.engine.playback.playing, 0);
        QVERIFY(f.messages.empty());
        QVERIFY(f.openMemorySeen.empty());  // no dialog ran

        QTest::keyClick(f.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ThemeFileText(f.engine.doc), before);
        QCOMPARE(f.CellText(kThemeCell), QString());
        // The open dialog starts at the dropped file, as if it had been chosen there.
        f.window->DispatchCommand(kThemeCell);
        QCOMPARE(f.openMemorySeen, std::vector<std::string>{path.toStdString()});
    }

    void aFileThatCannotBeReadShowsTheOpenError() {
        QTemporaryDir folder;
        const QString path = folder.path() + "/missing.txt";
        ShellFixture f;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        f.window->DispatchCommand(0);  // the check box copied, as every command copies it
        const std::string before = ThemeFileText(f.engine.doc);
        Drop(f, data);
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].caption, QString("File Open Error"));
        QCOMPARE(f.messages[0].text, QString::fromUtf8("ファイル：%1は存在しません").arg(path));
        QCOMPARE(ThemeFileText(f.engine.doc), before);
        f.window->UndoCommand();  // no step was made
        QCOMPARE(f.CellText(kThemeCell), QString());
    }

    void otherDropsAreRefused_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("asText");
        QTest::newRow("two local files")
            << QList<QUrl>{QUrl::fromLocalFile("@/a.txt"), QUrl::fromLocalFile("@/b.txt")} << false;
        QTest::newRow("a web address")
            << QList<QUrl>{QUrl("https://example.org/theme.txt")} << false;
        QTest::newRow("text, no file") << QList<QUrl>{} << true;
    }
    void otherDropsAreRefused() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, asText);
        QTemporaryDir folder;
        for (QUrl& url : urls) {
            if (!url.isLocalFile()) continue;
            const QString path = url.toLocalFile().replace("@", folder.path());
            WriteAll(path, kTheme);
            url = QUrl::fromLocalFile(path);
        }
        ShellFixture f;
        QMimeData data;
        if (asText) {
            data.setText(QString::fromLatin1(kTheme));
        } else {
            data.setUrls(urls);
        }
        const std::string before = ThemeFileText(f.engine.doc);
        const DropResult result = Drop(f, data);
        QVERIFY(!result.enterAccepted);
        QVERIFY(!result.dropAccepted);
        QCOMPARE(ThemeFileText(f.engine.doc), before);
        QCOMPARE(f.CellText(kThemeCell), QString());
        QVERIFY(f.messages.empty());
    }

    // A drop that arrives while a command's dialog is open waits for nothing and opens nothing.
    void aDropWhileADialogIsOpenIsIgnored() {
        QTemporaryDir folder;
        const QString path = folder.path() + "/dropped.txt";
        WriteAll(path, kTheme);
        ShellFixture f;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        f.insideDialog = [&](const DialogContext&) { Drop(f, data); };
        f.window->DispatchCommand(0);
        const std::string before = ThemeFileText(f.engine.doc);
        f.window->DispatchCommand(kKeyCell);
        QCOMPARE(ThemeFileText(f.engine.doc), before);
        QCOMPARE(f.CellText(kThemeCell), QString());
    }
};

QTEST_MAIN(ThemeDropTest)
#include "theme_drop_qtest.moc"
