// A main window over a hand-driven timer and a recording MIDI output, with every modal loop
// replaced: the dialogs note what they were opened with (and may act like a confirmed dialog),
// the file dialogs hand back paths the test chose, and message boxes are collected.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/midi_out.h"
#include "midi/recording_out.h"
#include "playback/engine.h"
#include "playback/manual_timer.h"
#include "shell/main_window.h"
#include "shell/shell_seams.h"

// A menu's texts in order, "-" for a separator.
inline QStringList MenuTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

struct OpenedDialog {
    std::string name;  // "chord", "key", "meter", "tempo", "instrument", "range", "velocity"
    // The SlotCode, or the part as the dialogs once counted it (instrument: 1 bass, 2 treble;
    // velocity: 1 treble, 2 bass), 0 for the others.
    int argument = 0;
    bool contextDocumentIsOurs = false;
    bool ownerIsTheWindow = false;
    std::string arpeggioField;  // `arpeggio` while the dialog is open
};

struct ShownMessage {
    QString caption;
    QString text;
    QPointer<QWidget> box;  // a notice's, until it closes
};

struct ShellFixture {
    ManualTimer timer;
    Recording recording;  // outlives the engine's back end
    Engine engine{timer};

    std::vector<OpenedDialog> dialogs;
    std::vector<ShownMessage> messages;
    std::vector<ShownMessage> notices;  // put up without a modal loop
    std::optional<std::string> savePath;  // what the save dialog hands back (nothing: cancel)
    std::optional<std::string> openPath;
    std::vector<std::string> saveMemorySeen;  // the remembered path at each run of the dialog
    std::vector<std::string> openMemorySeen;
    // When set, runs in place of the fake open dialog.
    std::function<std::optional<std::string>(QWidget* owner)> runOpenDialog;
    // Runs inside every fake dialog, with the context it was given.
    std::function<void(const DialogContext&)> insideDialog;
    // What every fake dialog gives back: nothing (Cancel) unless a test sets a choice.
    std::optional<DialogChoice> dialogChoice;

    std::unique_ptr<MainWindow> window;

    ShellFixture() {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakeRecordingBackend(recording));
        MidiOutOpen(engine.midi, std::move(backends));
        window = std::make_unique<MainWindow>(engine, Seams());
    }
    ~ShellFixture() {
        for (const ShownMessage& notice : notices) delete notice.box.data();
    }
    ShellFixture(const ShellFixture&) = delete;
    ShellFixture& operator=(const ShellFixture&) = delete;

    ShellSeams Seams() {
        ShellSeams seams;
        // Like the real file dialogs, each remembers the path it handed back.
        seams.chooseSavePath = [this](QWidget*, std::string& lastPath) {
            saveMemorySeen.push_back(lastPath);
            if (savePath) lastPath = *savePath;
            return savePath;
        };
        seams.chooseOpenPath = [this](QWidget* owner, std::string& lastPath) {
            openMemorySeen.push_back(lastPath);
            if (runOpenDialog) return runOpenDialog(owner);
            if (openPath) lastPath = *openPath;
            return openPath;
        };
        seams.showMessage = [this](const QString& caption, const QString& text) {
            messages.push_back({caption, text, nullptr});
        };
        seams.showNotice = [this](QWidget*, const QString& caption, const QString& text) {
            auto* box = new QWidget;  // stands for the box: closing it deletes it
            box->setAttribute(Qt::WA_DeleteOnClose);
            notices.push_back({caption, text, box});
            return box;
        };
        auto note = [this](const char* name) {
            return [this, name](const DialogContext& context, int argument) {
                OpenedDialog opened;
                opened.name = name;
                opened.argument = argument;
                opened.contextDocumentIsOurs = &context.doc == &engine.doc;
                opened.ownerIsTheWindow = context.owner == window.get();
                opened.arpeggioField = std::string(engine.doc.arpeggio.view());
                dialogs.push_back(opened);
                if (insideDialog) insideDialog(context);
                return dialogChoice;
            };
        };
        auto noteWithout = [note](const char* name) {
            return
                [opened = note(name)](const DialogContext& context) { return opened(context, 0); };
        };
        // `bassFirst`: the selector counts the bass part as 1.
        auto notePart = [note](const char* name, bool bassFirst) {
            return [opened = note(name), bassFirst](const DialogContext& context, Part part) {
                return opened(context, (part == Part::Bass) == bassFirst ? 1 : 2);
            };
        };
        seams.chordDialog = note("chord");
        seams.keyDialog = noteWithout("key");
        seams.meterDialog = noteWithout("meter");
        seams.tempoDialog = noteWithout("tempo");
        seams.instrumentDialog = notePart("instrument", true);
        seams.rangeDialog = noteWithout("range");
        seams.velocityDialog = notePart("velocity", false);
        return seams;
    }

    // Shown and active, so that the window's keys reach it as a user's typing would.
    bool ShowActive() {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    QString CellText(int id) const { return qobject_cast<QLabel*>(window->Control(id))->text(); }
    QCheckBox* CheckBox() const {
        return qobject_cast<QCheckBox*>(window->Control(kArpeggioCheckBox));
    }

    std::vector<RecordedMessage> Messages() {
        std::lock_guard lock(recording.mutex);
        return recording.messages;
    }
    void ClearMessages() {
        std::lock_guard lock(recording.mutex);
        recording.messages.clear();
    }
    // Note-ons with a velocity (strikes) since the last ClearMessages, as (status, note).
    std::vector<std::pair<int, int>> Strikes() {
        std::vector<std::pair<int, int>> strikes;
        for (const RecordedMessage& m : Messages()) {
            if ((m.status & 0xF0) == 0x90 && m.data2 > 0) strikes.emplace_back(m.status, m.data1);
        }
        return strikes;
    }
    // Program changes since the last ClearMessages, as (status, program).
    std::vector<std::pair<int, int>> ProgramChanges() {
        std::vector<std::pair<int, int>> changes;
        for (const RecordedMessage& m : Messages()) {
            if ((m.status & 0xF0) == 0xC0) changes.emplace_back(m.status, m.data1);
        }
        return changes;
    }
    int Resets() {
        int resets = 0;
        for (const RecordedMessage& m : Messages()) resets += m.status == 0 ? 1 : 0;
        return resets;
    }
};
