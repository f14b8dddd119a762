// Save and Open from the main window, with real files in a temporary folder.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "shell_fixture.h"
#include "widgets/fonts.h"

namespace {

// A file that cannot be opened reads as empty, so a save that wrote nothing shows up as a failed
// comparison in the caller. The file is opened without the Text flag because that flag would turn
// "\r\n" into "\n" and hide the line endings being checked.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A failing QVERIFY or QCOMPARE returns only from this helper: the test is marked as failed, but
// its caller runs on with whatever the file holds.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The 25 text fields in file order.
std::vector<std::string> Fields(const ThemeDocument& doc) {
    // Each view is copied into a string of its own, so the result can be compared after the
    // document it came from is gone. Index 5 is the arpeggio flag and the slots start at index 6.
    std::vector<std::string> fields = {
        std::string(doc.key.view()),           std::string(doc.meter.view()),
        std::string(doc.bpm.view()),           std::string(doc.bassProgram.view()),
        std::string(doc.trebleProgram.view()), std::string(doc.arpeggio.view())};
    for (int p = 0; p < kSlotCount; ++p) fields.emplace_back(SlotText(doc, p).view());
    fields.emplace_back(doc.rangeNote.view());
    fields.emplace_back(doc.trebleVelocity.view());
    fields.emplace_back(doc.bassVelocity.view());
    return fields;
}

// Writes to the document only. A test that reads the chord cells calls RefreshDisplay afterwards.
void SetTwoChords(ShellFixture& f) {
    SlotText(f.engine.doc, 0).set("O1/0");
    SlotText(f.engine.doc, 1).set("O5/0");
}

}  // namespace

// Each test builds its own ShellFixture and drives the window by command number: 1200 saves, 1020
// opens and 1201 plays. The fixture's savePath and openPath stand for the user's answer in the
// file dialog, and leaving one unset means cancel. Message boxes are collected in f.messages, so
// an empty list means that none was shown.
class ThemeCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        InstallFontSubstitutions();
        // The tests create and destroy one window after another in a single process; without this,
        // closing the last one could quit the application between them.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void savesTheDefaultThemeWithTheCheckBoxCopied() {
        QTemporaryDir folder;
        ShellFixture f;
        f.savePath = (folder.path() + "/plain.txt").toStdString();
        f.window->DispatchCommand(1200);
        // Six header lines, sixteen slots and three closing fields, each ended by CRLF except the
        // last: 20 + 48 + 12 = 80 bytes.
        QByteArray expected = "0\r\n8\r\n120\r\n1\r\n1\r\n0\r\n";
        for (int p = 0; p < 16; ++p) expected += "0\r\n";
        expected += "60\r\n127\r\n127";
        QCOMPARE(ReadAll(folder.path() + "/plain.txt"), expected);
        QCOMPARE(expected.size(), 80);
        QVERIFY(f.messages.empty());
        QCOMPARE(f.CellText(1020), QString(""));  // saving names no theme
    }

    void saveThenOpenGivesBackEveryField() {
        QTemporaryDir folder;
        const std::string path = (folder.path() + "/walking bass.txt").toStdString();
        std::vector<std::string> saved;
        {
            // The first window and its document are destroyed at the end of this block, so what
            // the second window shows can only have come from the file.
            ShellFixture f;
            ThemeDocument& doc = f.engine.doc;
            doc.key.set("17");
            doc.meter.set("5");
            doc.bpm.set("96");
            doc.bassProgram.set("33");
            doc.trebleProgram.set("5");
            const char* codes[16] = {"O1/0",  "O6/0",   "O4/0", "O57/1", "R2/0", "D5/2",
                                     "SR6/2", "DR47/3", "P3/0", "O1/0",  "0",    "O5/0",
                                     "S4/0",  "O57/0",  "O1/0", "0"};
            for (int p = 0; p < 16; ++p) SlotText(doc, p).set(codes[p]);
            doc.rangeNote.set("55");
            doc.trebleVelocity.set("100");
            doc.bassVelocity.set("90");
            f.window->RefreshDisplay();
            // The arpeggio field is the one left unset above; the box is ticked instead, and
            // saved[5] below checks that its state reached the document.
            f.CheckBox()->setChecked(true);
            f.savePath = path;
            f.window->DispatchCommand(1200);
            QVERIFY(f.messages.empty());
            // Taken after the save, so that the check box's state is already among the fields.
            saved = Fields(doc);
            QCOMPARE(saved[5], std::string("1"));
        }
        ShellFixture g;
        g.openPath = path;
        g.window->DispatchCommand(1020);
        QVERIFY(g.messages.empty());
        QCOMPARE(Fields(g.engine.doc), saved);
        // Number 1020 is both the open command and the cell that names the theme, which shows the
        // file's name without its folder and ".txt".
        QCOMPARE(g.CellText(1020), QString("walking bass"));
        QCOMPARE(g.CellText(1017), QString::fromUtf8("ニ短調"));
        QCOMPARE(g.CellText(1018), QString::fromUtf8("3 / 4"));
        QCOMPARE(g.CellText(1019), QString("96"));
        // Programs are shown padded to three digits, so the "33" set above reads "033".
        QCOMPARE(g.CellText(1021), QString("033"));
        QCOMPARE(g.CellText(1022), QString("005"));
        // Cell 1001 is the first slot, so 1004 is the fourth, which was set to "O57/1".
        QCOMPARE(g.CellText(1004), QString("V7/1"));
        QCOMPARE(g.CellText(1024), QString("G3"));
        QCOMPARE(g.CellText(1025), QString("100"));
        QVERIFY(g.CheckBox()->isChecked());
    }

    void saveFailureShowsTheMessageAndCancelDoesNothing() {
        QTemporaryDir folder;
        ShellFixture f;
        f.window->DispatchCommand(1200);  // cancelled
        QVERIFY(f.messages.empty());

        // The folder is never created, so the file cannot be opened for writing.
        const std::string path = (folder.path() + "/no such folder/theme.txt").toStdString();
        f.savePath = path;
        f.window->DispatchCommand(1200);
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].caption, QString("File Save Error"));
        QCOMPARE(f.messages[0].text, QString::fromUtf8("ファイル：") +
                                         QString::fromStdString(path) +
                                         QString::fromUtf8("に保存できません"));
    }

    void openWhilePlayingShowsTheNewThemeAndStops() {
        QTemporaryDir folder;
        const QString path = folder.path() + "/waltz.txt";
        // Tokens separated by single spaces on one line read like the file as written.
        WriteAll(path,
                 "7 5 150 43 41 0 O1/0 O1/0 O4/0 O4/0 O5/0 O5/0 O1/0 O1/0 "
                 "0 0 0 0 0 0 0 0 48 80 70");
        ShellFixture f;
        SetTwoChords(f);
        f.window->DispatchCommand(1201);
        // The test fires the timer itself, so the theme is opened in the middle of playback
        // without waiting.
        f.timer.Fire();
        // Cleared here so that the reset counted below can only come from opening the file.
        f.ClearMessages();

        f.openPath = path.toStdString();
        f.window->DispatchCommand(1020);
        QVERIFY(f.messages.empty());
        QCOMPARE(f.CellText(1020), QString("waltz"));
        QCOMPARE(f.CellText(1017), QString::fromUtf8("ト長調"));
        QCOMPARE(f.CellText(1018), QString::fromUtf8("3 / 4"));
        QCOMPARE(f.CellText(1021), QString("043"));
        QCOMPARE(f.CellText(1001), QString("I"));
        QCOMPARE(f.CellText(1024), QString("C3"));
        QCOMPARE(f.engine.playback.playing, 0);
        QVERIFY(!f.timer.armed());
        QCOMPARE(f.Resets(), 1);

        // The next Play plays the new theme.
        f.ClearMessages();
        f.window->DispatchCommand(1201);
        // Program numbers go out one lower than the theme stores them: treble 41 is sent as 40 on
        // 0xC0, and bass 43 as 42 on 0xC1.
        QCOMPARE(f.ProgramChanges(), (std::vector<std::pair<int, int>>{{0xC0, 40}, {0xC1, 42}}));
    }

    void openOfAMissingFileShowsTheMessageAndKeepsPlaying() {
        QTemporaryDir folder;
        ShellFixture f;
        SetTwoChords(f);
        f.window->RefreshDisplay();
        f.window->DispatchCommand(1201);
        // An unchanged id at the end shows that the timer was not stopped and started again, which
        // checking the playing flag alone would miss.
        const unsigned timerId = f.timer.id();
        f.ClearMessages();

        f.window->DispatchCommand(1020);  // cancelled: nothing at all
        QVERIFY(f.messages.empty());

        const std::string path = (folder.path() + "/typed name.txt").toStdString();
        f.openPath = path;
        f.window->DispatchCommand(1020);
        QCOMPARE(f.messages.size(), std::size_t(1));
        QCOMPARE(f.messages[0].caption, QString("File Open Error"));
        QCOMPARE(f.messages[0].text, QString::fromUtf8("ファイル：") +
                                         QString::fromStdString(path) +
                                         QString::fromUtf8("は存在しません"));
        QCOMPARE(f.engine.playback.playing, 1);
        QCOMPARE(f.timer.id(), timerId);
        QCOMPARE(f.Resets(), 0);
        QCOMPARE(f.CellText(1020), QString(""));
        QCOMPARE(f.CellText(1001), QString("I"));
    }

    // Each file dialog keeps its own last path for the run.
    void eachFileDialogRemembersItsLastPath() {
        // Each command runs twice: the first dialog is given an empty path and the second the path
        // chosen before. The two lists also show that neither dialog is given the other's path.
        ShellFixture f;
        f.savePath = "/somewhere/a.txt";
        f.openPath = "/elsewhere/b.txt";
        f.window->DispatchCommand(1200);
        f.window->DispatchCommand(1200);
        f.window->DispatchCommand(1020);
        f.window->DispatchCommand(1020);
        QCOMPARE(f.saveMemorySeen, (std::vector<std::string>{"", "/somewhere/a.txt"}));
        QCOMPARE(f.openMemorySeen, (std::vector<std::string>{"", "/elsewhere/b.txt"}));
    }

    void fileDialogsAreSetUpForThemeFiles() {
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        // The working directory belongs to the whole process, so it is put back even when a check
        // returns early. The guard is declared after the folder and therefore runs before the
        // folder is deleted.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        // Read back from the system, which may resolve symbolic links, so it can differ from
        // folder.path(); the expected paths below are built from this form.
        const QString cwd = QDir::currentPath();

        const auto save = MakeSaveDialog(nullptr, "");
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(save->fileMode(), QFileDialog::AnyFile);  // a new name is accepted
        QCOMPARE(save->defaultSuffix(), QString("txt"));
        QVERIFY(!save->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(save->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(save->nameFilters(), QStringList{"Text Files {*.txt} (*.txt)"});
        // This option hides the bracketed part of the filter, which is why the pattern is also
        // written in braces: the user still sees "Text Files {*.txt}".
        QVERIFY(save->testOption(QFileDialog::HideNameFilterDetails));

        // Without a Theme folder (and no examples installed beside the test program) the open
        // dialog starts in the home folder; with one, in it.
        QCOMPARE(MakeOpenDialog(nullptr, "")->directory().absolutePath(),
                 QDir(QDir::homePath()).absolutePath());
        QVERIFY(QDir(cwd).mkdir("Theme"));
        const auto open = MakeOpenDialog(nullptr, "");
        QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(open->fileMode(),
                 QFileDialog::AnyFile);  // a typed name that does not exist comes back
        // Unlike the save dialog, this one adds no ending, so a typed name comes back as typed.
        QCOMPARE(open->defaultSuffix(), QString(""));
        QCOMPARE(open->nameFilters(), QStringList{"Text Files {*.txt} (*.txt)"});
        QCOMPARE(open->directory().absolutePath(), cwd + "/Theme");

        // Once a file was chosen, the dialog starts at it.
        QVERIFY(QDir(cwd).mkdir("mine"));
        const QString chosen = cwd + "/mine/song.txt";
        const auto again = MakeOpenDialog(nullptr, chosen.toStdString());
        QCOMPARE(again->directory().absolutePath(), cwd + "/mine");
        QCOMPARE(again->selectedFiles(), QStringList{chosen});
        QCOMPARE(MakeSaveDialog(nullptr, chosen.toStdString())->directory().absolutePath(),
                 cwd + "/mine");
    }
};

QTEST_MAIN(ThemeCommandsTest)
#include "theme_commands_qtest.moc"
