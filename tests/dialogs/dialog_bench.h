// A stand-in for the main window in the dialog tests: an engine over a hand-driven timer, a MIDI
// output that records every message, an owner widget and a context that counts refreshes.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "dialogs/dialogs.h"
#include "dialogs/template_dialog.h"
#include "midi/recording_out.h"
#include "playback/edits.h"
#include "playback/engine.h"
#include "playback/manual_timer.h"

struct Message {
    int status, data1, data2;
    bool operator==(const Message&) const = default;
};

inline char* toString(const Message& m) {
    return QTest::toString(QByteArray("{0x") + QByteArray::number(m.status, 16) + " " +
                           QByteArray::number(m.data1) + " " + QByteArray::number(m.data2) + "}");
}

inline char* toString(const std::vector<Message>& messages) {
    QByteArray text = "[";
    for (const Message& m : messages) {
        char* one = toString(m);
        text += one;
        delete[] one;
    }
    return QTest::toString(text + "]");
}

inline constexpr Message kReset{0, 0, 0};  // how the recording marks a reset

struct DialogBench {
    ManualTimer timer;
    Engine engine{timer};
    Recording recording;
    QWidget owner;
    bool arpeggio = false;
    int refreshes = 0;
    DialogContext context{&owner, engine.doc, EnginePreview(engine)};

    // What the main window does when a dialog has ended: applies OK's choice and refreshes.
    void apply(const std::optional<DialogChoice>& choice) {
        if (!choice) return;
        ApplyDialogChoice(engine, *choice, arpeggio);
        ++refreshes;
    }

    DialogBench() {
        SetDocumentDefaults(engine.doc);
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakeRecordingBackend(recording));
        MidiOutOpen(engine.midi, std::move(backends));
        owner.resize(850, 375);
    }
    ~DialogBench() { MidiOutClose(engine.midi); }

    std::vector<Message> messages() {
        std::lock_guard lock(recording.mutex);
        std::vector<Message> out;
        for (const RecordedMessage& m : recording.messages)
            out.push_back({m.status, m.data1, m.data2});
        return out;
    }
    void clearMessages() {
        std::lock_guard lock(recording.mutex);
        recording.messages.clear();
    }
};

// The messages on the preview channel (note-ons 0x93, program changes 0xC3).
inline bool OnPreviewChannel(const Message& m) {
    return m.status == 0x93 || m.status == 0xC3;
}

// The messages without those of the preview channel: what OK and Cancel send of their own.
inline std::vector<Message> BesidesPreview(const std::vector<Message>& messages) {
    std::vector<Message> kept;
    for (const Message& m : messages)
        if (!OnPreviewChannel(m)) kept.push_back(m);
    return kept;
}

// A document text as a QString, for readable comparisons.
template <std::size_t N>
QString Text(const FixedText<N>& text) {
    const std::string_view view = text.view();
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// Sends a key to whatever has the keyboard focus in the dialog, as a user's key press would.
inline void PressKey(TemplateDialog& dialog, Qt::Key key) {
    QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, key);
}

// The close box: a close request from the window system.
inline bool CloseBox(TemplateDialog& dialog) {
    return dialog.close();
}

// Saves a picture of the dialog for a person to look at.
inline void SaveGrab(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("SORVANTA_ARTIFACT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QVERIFY(widget.grab().save(folder + "/" + name + ".png"));
}

// Clicks a template control with the mouse.
inline void ClickControl(TemplateDialog& dialog, int id) {
    QWidget* control = dialog.control(id);
    QVERIFY(control != nullptr);
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(6, control->height() / 2));
}
