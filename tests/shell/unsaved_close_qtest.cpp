// Nothing lost on close: a window that closes with a document other than the one last opened or
// saved keeps it in the state folder, with one line on standard error, and never waits on a
// folder it cannot write; the right-click menu opens the kept document again as a theme.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>

#include "shell/context_menu.h"
#include "shell_fixture.h"
#include "themefile/theme_file.h"
#include "widgets/fonts.h"

namespace {

const char* const kOpenKept = "前回の編集を開く";

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What the process writes to standard error while it lives.
class StderrCapture {
  public:
    StderrCapture() {
        (void)file_.open();
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { Text(); }
    QString Text() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        return QString::fromUtf8(ReadAll(file_.fileName()));
    }

  private:
    QTemporaryFile file_;
    int saved_ = -1;
};

// A chord confirmed in the first slot.
void EditAChord(ShellFixture& f, const char* code) {
    DialogChoice choice;
    choice.edit = DialogEdit::Chord;
    choice.slotCode = 10;
    choice.code.set(code);
    f.dialogChoice = choice;
    f.window->DispatchCommand(1001);
    f.dialogChoice = std::nullopt;
}

// Shows the right-click menu on the background and chooses the item `text` in it, as a user
// would with the arrow keys and Return. False when no menu came up.
// The menu's "open the kept document" item, nullptr when it is missing.
const ContextMenuItem* KeptItem(const std::vector<ContextMenuItem>& items) {
    for (const ContextMenuItem& item : items) {
        if (QString::fromUtf8(item.text) == QString::fromUtf8(kOpenKept)) return &item;
    }
    return nullptr;
}

bool ChooseFromMenu(ShellFixture& f, const QString& text) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        shown = true;
        for (QAction* action : menu->actions()) {
            if (action->text() == text) menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint background(300, 140);
    QContextMenuEvent event(QContextMenuEvent::Mouse, background,
                            f.window->mapToGlobal(background));
    QApplication::sendEvent(f.window.get(), &event);
    return shown;
}

}  // namespace

class UnsavedCloseTest : public QObject {
    Q_OBJECT

    QByteArray outerStateHome_;
    std::unique_ptr<QTemporaryDir> stateHome_;

    QString Folder() const { return stateHome_->path() + "/sorvanta"; }
    QString Kept() const { return Folder() + "/unsaved.txt"; }
    QString KeptName() const { return Folder() + "/unsaved-name.txt"; }

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        QApplication::setQuitOnLastWindowClosed(false);
        outerStateHome_ = qgetenv("XDG_STATE_HOME");
    }
    // Every test has a state folder of its own; a window reads where it is when it is made.
    void init() {
        stateHome_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", stateHome_->path().toLocal8Bit());
    }
    void cleanup() {
        stateHome_.reset();
        qputenv("XDG_STATE_HOME", outerStateHome_);
    }

    void closeKeepsOnlyAChangedDocument_data() {
        QTest::addColumn<QString>("story");
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing done") << "" << false;
        QTest::newRow("check box toggled twice") << "box box" << false;
        QTest::newRow("chord confirmed") << "chord" << true;
        QTest::newRow("chord confirmed and undone") << "chord undo" << false;
        QTest::newRow("chord confirmed, then saved") << "chord save" << false;
        QTest::newRow("saved, then chord confirmed") << "save chord" << true;
        QTest::newRow("chord confirmed, then a theme opened") << "chord open" << false;
        QTest::newRow("theme opened, then undone") << "open undo" << true;
        QTest::newRow("played and stopped") << "play stop" << false;
    }
    void closeKeepsOnlyAChangedDocument() {
        QFETCH(QString, story);
        QFETCH(bool, kept);
        QTemporaryDir themes;
        const QString theme = themes.path() + "/Mine.txt";
        WriteAll(theme,
                 "3\r\n8\r\n100\r\n1\r\n1\r\n0\r\nO4/0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                 "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n60\r\n127\r\n127");
        ShellFixture f;
        f.savePath = (themes.path() + "/saved.txt").toStdString();
        f.openPath = theme.toStdString();
        for (const QString& step : story.split(' ', Qt::SkipEmptyParts)) {
            if (step == "box") f.CheckBox()->click();
            if (step == "chord") EditAChord(f, "O5/0");
            if (step == "undo") f.window->UndoCommand();
            if (step == "save") f.window->DispatchCommand(kSaveButton);
            if (step == "open") f.window->DispatchCommand(kThemeCell);
            if (step == "play") f.window->DispatchCommand(kPlayButton);
            if (step == "stop") f.window->DispatchCommand(kStopButton);
        }
        const std::string document = ThemeFileText(f.engine.doc);
        StderrCapture errors;
        QVERIFY(f.window->close());
        const QString written = errors.Text();
        QCOMPARE(QFile::exists(Kept()), kept);
        if (!kept) {
            QCOMPARE(written, QString());
            return;
        }
        QCOMPARE(ReadAll(Kept()), QByteArray::fromStdString(document));
        QCOMPARE(ReadAll(KeptName()), QByteArray());  // the theme cell showed no name
        QCOMPARE(written, QString("Sorvanta: the unsaved changes were kept in %1\n").arg(Kept()));
        QCOMPARE(std::filesystem::status(Folder().toStdString()).permissions(),
                 std::filesystem::perms::owner_all);
        // The destructor's shutdown does not write it a second time.
        QVERIFY(QFile::remove(Kept()));
        f.window.reset();
        QVERIFY(!QFile::exists(Kept()));
    }

    // A folder that cannot be written: the window closes at once all the same, with one line.
    void aStateFolderThatCannotBeWrittenFailsAtOnce_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("a file where the folder goes") << "file";
        QTest::newRow("a folder where the document goes") << "folder";
        QTest::newRow("a read-only state home") << "read-only";
        QTest::newRow("a state home where nobody makes folders") << "proc";
    }
    void aStateFolderThatCannotBeWrittenFailsAtOnce() {
        QFETCH(QString, obstacle);
        if (obstacle == "file") WriteAll(Folder(), "in the way");
        if (obstacle == "folder") QVERIFY(QDir().mkpath(Kept()));
        if (obstacle == "read-only") {
            if (::geteuid() == 0) QSKIP("the superuser writes into read-only folders");
            QVERIFY(::chmod(QFile::encodeName(stateHome_->path()).constData(), 0500) == 0);
        }
        if (obstacle == "proc") qputenv("XDG_STATE_HOME", "/proc/sorvanta-state");
        ShellFixture f;
        f.window->DispatchCommand(kPlayButton);
        EditAChord(f, "O5/0");
        StderrCapture errors;
        QVERIFY(f.window->close());
        const QString written = errors.Text();
        ::chmod(QFile::encodeName(stateHome_->path()).constData(), 0700);
        QVERIFY(!f.window->isVisible());
        QVERIFY(!f.timer.armed());
        QVERIFY(!f.engine.midi.open);
        QVERIFY2(written.startsWith("Sorvanta: the unsaved changes could not be kept: "),
                 qPrintable(written));
        QCOMPARE(written.count('\n'), 1);
        QVERIFY(!QFileInfo(Kept()).isFile());
    }

    // Kept by one run, opened by the next from the menu: the document and the name it had, one
    // undo step, and the new baseline of the close.
    void theMenuOpensTheKeptDocument_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("from a named theme") << true;
        QTest::newRow("never opened or saved") << false;
    }
    void theMenuOpensTheKeptDocument() {
        QFETCH(bool, named);
        QTemporaryDir themes;
        const QString theme = themes.path() + "/Evening Song.txt";
        WriteAll(theme,
                 "9\r\n3\r\n72\r\n5\r\n6\r\n1\r\nO1/0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                 "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n62\r\n110\r\n100");
        std::string kept;
        {
            ShellFixture first;
            first.openPath = theme.toStdString();
            if (named) first.window->DispatchCommand(kThemeCell);
            EditAChord(first, "R2/1");
            kept = ThemeFileText(first.engine.doc);
            QVERIFY(first.window->close());
        }
        QVERIFY(QFile::exists(Kept()));

        ShellFixture f;
        QVERIFY(f.ShowActive());
        SlotText(f.engine.doc, 3).set("O5/0");
        f.window->DispatchCommand(kPlayButton);
        f.window->DispatchCommand(0);
        const std::string before = ThemeFileText(f.engine.doc);
        const std::vector<ContextMenuItem> items = f.window->ContextMenuItems();
        const ContextMenuItem* item = KeptItem(items);
        QVERIFY(item != nullptr);
        QVERIFY(item->enabled);

        QVERIFY(ChooseFromMenu(f, QString::fromUtf8(kOpenKept)));
        QCOMPARE(ThemeFileText(f.engine.doc), kept);
        QCOMPARE(f.CellText(kThemeCell), named ? QString("Evening Song") : QString());
        QCOMPARE(f.CellText(1001), QString("II/1"));
        QVERIFY(!f.timer.armed());  // opening stops playback as a theme does
        QVERIFY(f.ShowActive());    // the offscreen platform leaves no window active after a menu
        QTest::keyClick(f.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ThemeFileText(f.engine.doc), before);
        QTest::keyClick(f.window.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(ThemeFileText(f.engine.doc), kept);

        // Unchanged since it was opened: closing keeps nothing anew.
        QVERIFY(QFile::remove(Kept()));
        QVERIFY(f.window->close());
        QVERIFY(!QFile::exists(Kept()));
    }

    void withoutAKeptDocumentTheItemIsDisabled() {
        ShellFixture f;
        const std::vector<ContextMenuItem> items = f.window->ContextMenuItems();
        const ContextMenuItem* item = KeptItem(items);
        QVERIFY(item != nullptr);
        QVERIFY(!item->enabled);
        const std::unique_ptr<QMenu> menu = BuildContextMenu(f.window.get(), items);
        const QList<QAction*> actions = menu->actions();
        const auto kept = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
            return action->text() == QString::fromUtf8(kOpenKept);
        });
        QVERIFY(kept != actions.end());
        QVERIFY(!(*kept)->isEnabled());
    }

    // The menu belongs to the background: a right click on a value cell opens none (a chord
    // cell has a menu of its own, tests/shell/loop_menu_qtest.cpp).
    void aRightClickOnACellShowsNoMenu() {
        ShellFixture f;
        QVERIFY(f.ShowActive());
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = true;
                popup->close();
            }
        });
        QWidget* cell = f.window->Control(kKeyCell);
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell->rect().center(),
                                cell->mapToGlobal(cell->rect().center()));
        QApplication::sendEvent(cell, &event);
        QCoreApplication::processEvents();
        QVERIFY(!shown);
    }
};

QTEST_MAIN(UnsavedCloseTest)
#include "unsaved_close_qtest.moc"
