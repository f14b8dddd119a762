/*
 * Builds the file dialogs and fills the table of functions through which the window opens its
 * dialogs. Both file dialogs share one setup, to which the save or open behaviour is added, and
 * one modal run that turns the choice into a clean absolute path. That path is also written to the
 * caller's `lastPath`, which makes the next dialog start there. Paths cross between Qt and
 * std::string through QFile's encodeName and decodeName, so they keep the file system's encoding.
 */
#include "shell/shell_seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "rules/start_folder_rules.h"

namespace {

// Only the part in parentheses is the pattern Qt matches and can hide; the braces belong to the
// description and stay visible.
const char* const kThemeFilter = "Text Files {*.txt} (*.txt)";

// Window thread. Settings shared by both file dialogs.
std::unique_ptr<QFileDialog> MakeThemeDialog(QWidget* owner, const std::string& lastPath) {
    auto dialog = std::make_unique<QFileDialog>(owner);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The filter list shows its description alone: "Text Files {*.txt}".
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(QString::fromLatin1(kThemeFilter));
    // Lets a name that does not exist yet be accepted, for opening as well as for saving.
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!lastPath.empty()) dialog->selectFile(QFile::decodeName(lastPath.c_str()));
    return dialog;
}

// Window thread. Runs `dialog` modally; on OK remembers and returns the chosen full path.
std::optional<std::string> RunThemeDialog(QFileDialog& dialog, std::string& lastPath) {
    // Cancelling returns before `lastPath` is touched, so the earlier choice stays remembered.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // A choice of /a/b/../x.txt is remembered as /a/x.txt.
    lastPath = QFile::encodeName(QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath()))
                   .toStdString();
    return lastPath;
}

}  // namespace

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* owner, const std::string& lastPath) {
    auto dialog = MakeThemeDialog(owner, lastPath);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    return dialog;
}

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner, const std::string& lastPath) {
    auto dialog = MakeThemeDialog(owner, lastPath);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // With a remembered path, selectFile() has already set the folder, and setting another here
    // would override it.
    if (lastPath.empty()) {
        const std::string start = OpenDialogStartFolder(
            QFile::encodeName(QDir::currentPath()).toStdString(),
            QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(),
            QFile::encodeName(QDir::homePath()).toStdString());
        dialog->setDirectory(QDir::cleanPath(QFile::decodeName(start.c_str())));
    }
    return dialog;
}

ShellSeams RealShellSeams() {
    ShellSeams seams;
    seams.chooseSavePath = [](QWidget* owner, std::string& lastPath) {
        // The temporary dialog lives until the end of this full expression, so it outlasts its
        // modal loop and is destroyed right after.
        return RunThemeDialog(*MakeSaveDialog(owner, lastPath), lastPath);
    };
    seams.chooseOpenPath = [](QWidget* owner, std::string& lastPath) {
        return RunThemeDialog(*MakeOpenDialog(owner, lastPath), lastPath);
    };
    seams.showMessage = [](const QString& caption, const QString& text) {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, nullptr);
        box.exec();
    };
    seams.showNotice = [](QWidget* owner, const QString& caption, const QString& text) {
        // Owned by `owner` and deleted on close, whichever comes first, so a caller that keeps the
        // pointer needs a QPointer.
        auto* box = new QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);  // a message box with an owner would block it
        box->show();
        return box;
    };
    seams.chordDialog = RunChordDialog;
    seams.keyDialog = RunKeyDialog;
    seams.meterDialog = RunMeterDialog;
    seams.tempoDialog = RunTempoDialog;
    seams.instrumentDialog = RunInstrumentDialog;
    seams.rangeDialog = RunRangeDialog;
    seams.velocityDialog = RunVelocityDialog;
    return seams;
}
