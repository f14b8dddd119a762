// The seven settings dialogs. Each runs modally over the main window, shows the stored value and
// on OK gives back the choice, which the window applies (ApplyDialogChoice) and then shows.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "document/theme_document.h"
#include "playback/edits.h"

class QWidget;
struct Engine;

// What the dialogs sound before OK, on the preview channel. Any member may be empty: no preview.
struct DialogPreview {
    // The instrument dialog: sound the program of a list index, or (empty) release it.
    std::function<void(std::optional<int> listIndex)> instrument;
    // The chord dialog: sound a complete code as block mode plays it in the slot.
    std::function<void(std::string_view code)> chord;
    // The key and range dialogs: sound the tonic triad with the chosen key or range note.
    std::function<void(int key)> key;
    std::function<void(int rangeNote)> range;
    // Release what the chord, key or range preview sounds.
    std::function<void()> release;
    // The chord dialog: the keys held at "Sorvanta in" now, lowest first (empty: none).
    std::function<std::vector<int>()> heldKeys;
};

struct DialogContext {
    QWidget* owner;            // the main window
    const ThemeDocument& doc;  // what the dialogs open on
    DialogPreview preview;
};

// Window thread. The previews over the engine's output, each computed from a copy of the
// engine's document with the chosen value in it.
DialogPreview EnginePreview(Engine& engine);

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
