// Everything the main window hands to a modal loop of its own, or to a window of its own: the
// seven dialogs, the two file dialogs, the error message and the notice. The program uses the
// real ones; a test puts functions in their place and sees what a command asked for without any
// modal loop.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialogs/dialogs.h"

class QFileDialog;
class QWidget;

struct ShellSeams {
    // Window thread. Runs a file dialog that starts from `lastPath` (the dialog's memory for the
    // run, empty at first) and updates it; the chosen full path, or nothing when cancelled.
    std::function<std::optional<std::string>(QWidget* owner, std::string& lastPath)> chooseSavePath;
    std::function<std::optional<std::string>(QWidget* owner, std::string& lastPath)> chooseOpenPath;
    // Window thread. A message box with one OK button and no owner.
    std::function<void(const QString& caption, const QString& text)> showMessage;
    // Window thread. The same box over `owner`, without a modal loop: it returns at once, the
    // window goes on (the playhead moves), and OK closes the box; it keeps no program running
    // once `owner` has closed. Gives back the box (which deletes itself once closed), so that
    // the window can close it when what it says is over.
    std::function<QWidget*(QWidget* owner, const QString& caption, const QString& text)>
        showNotice;

    // Window thread. The settings dialogs: the choice on OK, nothing on Cancel.
    using Choice = std::optional<DialogChoice>;
    std::function<Choice(const DialogContext&, int slotCode)> chordDialog;
    std::function<Choice(const DialogContext&)> keyDialog;
    std::function<Choice(const DialogContext&)> meterDialog;
    std::function<Choice(const DialogContext&)> tempoDialog;
    std::function<Choice(const DialogContext&, Part part)> instrumentDialog;
    std::function<Choice(const DialogContext&)> rangeDialog;
    std::function<Choice(const DialogContext&, Part part)> velocityDialog;
};

// Window thread. The real dialogs.
ShellSeams RealShellSeams();

// Window thread. The two file dialogs, set up but not run. Both offer the one filter
// "Text Files {*.txt}" (*.txt) and are Qt's own dialogs. The save dialog adds ".txt" to a name
// typed without an extension, accepts a name that does not exist yet and asks before it overwrites;
// the open dialog also hands back a typed name that does not exist, and starts in "Theme" below the
// current folder until a file has been chosen. Both start at `lastPath` when it is set.
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* owner, const std::string& lastPath);
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner, const std::string& lastPath);
