// The seven settings dialogs. Each runs modally over the main window, shows the stored value,
// and on OK calls the engine operation of its after-OK sequence, then `refreshDisplay`.
#pragma once

#include <functional>

class QWidget;
struct Engine;

struct DialogContext {
    Engine& engine;
    QWidget* owner;                        // the main window
    std::function<bool()> arpeggioChecked;  // the main window's check box, read when arming
    std::function<void()> refreshDisplay;   // the main window's RefreshDisplay
};

// Window thread. Each returns when its dialog has ended (by its own OK or Cancel).
void RunChordDialog(DialogContext& context, int slotCode);           // IDD_CHORD
void RunKeyDialog(DialogContext& context);                           // IDD_KEY
void RunMeterDialog(DialogContext& context);                         // IDD_BEAT
void RunTempoDialog(DialogContext& context);                         // IDD_BPM
void RunInstrumentDialog(DialogContext& context, int partSelector);  // IDD_SOUND
void RunRangeDialog(DialogContext& context);                         // IDD_DIST
void RunVelocityDialog(DialogContext& context, int partSelector);    // IDD_VELO
