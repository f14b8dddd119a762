// The seven settings dialogs. Each runs modally over the main window, shows the stored value and
// on OK gives back the choice, which the window applies (ApplyDialogChoice) and then shows.
#pragma once

#include <functional>
#include <optional>

#include "document/theme_document.h"
#include "playback/edits.h"

class QWidget;

struct DialogContext {
    QWidget* owner;            // the main window
    const ThemeDocument& doc;  // what the dialogs open on
    // The instrument dialog's preview: sound the program of a list index, or (empty) release it.
    std::function<void(std::optional<int> listIndex)> previewInstrument;
};

// Window thread. Each returns when its dialog has ended: the choice on OK, nothing on Cancel.
std::optional<DialogChoice> RunChordDialog(const DialogContext& context,
                                           int slotCode);                  // IDD_CHORD
std::optional<DialogChoice> RunKeyDialog(const DialogContext& context);    // IDD_KEY
std::optional<DialogChoice> RunMeterDialog(const DialogContext& context);  // IDD_BEAT
std::optional<DialogChoice> RunTempoDialog(const DialogContext& context);  // IDD_BPM
std::optional<DialogChoice> RunInstrumentDialog(const DialogContext& context,
                                                Part part);                // IDD_SOUND
std::optional<DialogChoice> RunRangeDialog(const DialogContext& context);  // IDD_DIST
std::optional<DialogChoice> RunVelocityDialog(const DialogContext& context, Part part);  // IDD_VELO
