// The run's undo history: one step for each change the user made to the document, kept so that
// an undo or a redo runs the same edit operation the change ran, only with the other value.
// All of it runs on the window thread.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "playback/engine.h"

// What the user has set and sees: the document and the theme name its cell shows.
struct DocumentSnapshot {
    ThemeDocument doc;  // doc.themeName is null (no name) or the engine's name buffer
    ThemeName name;
};

// Window thread.
DocumentSnapshot TakeSnapshot(const Engine& engine);

// Which command made the change, so that undo and redo go through the same operation.
enum class EditKind {
    Chord,                // chord dialog OK (slotCode says which slot)
    Key,                  // key dialog OK
    Meter,                // meter dialog OK
    Tempo,                // tempo dialog OK
    Range,                // range dialog OK
    TrebleVelocity,       // velocity dialog OK, treble part
    BassVelocity,         // velocity dialog OK, bass part
    BassInstrument,       // instrument dialog OK, bass part
    TrebleInstrument,     // instrument dialog OK, treble part
    BassProgramButton,    // "+" or "-" beside the bass program
    TrebleProgramButton,  // "+" or "-" beside the treble program
    Arpeggio,             // the arpeggio check box
    OpenedTheme,          // a theme file opened into the document
    Progression,          // the sixteen codes and the key, set at once for a take
};

struct Edit {
    EditKind kind;
    int slotCode = 0;  // Chord only: 10 x measure + half
};

struct HistoryStep {
    Edit edit;
    // The edited field's text before and after (velocities fit too). Unused for an opened theme.
    FieldText before;
    FieldText after;
    // An opened theme and a progression only: the whole document and name on either side (a
    // progression puts back only its key and codes).
    std::unique_ptr<DocumentSnapshot> themeBefore;
    std::unique_ptr<DocumentSnapshot> themeAfter;
};

inline constexpr std::size_t kHistoryLimit = 1000;

struct History {
    std::deque<HistoryStep> steps;  // oldest first, at most kHistoryLimit
    std::size_t done = 0;           // steps[0, done) are applied; the rest can be redone
};

// Window thread. After a main-window command has run: records what `edit` changed between
// `before` (taken at the start of the command, before the check box was copied into the
// document) and the document now. A field left as it was (a dialog confirmed unchanged, a program
// button at its limit, a progression that changed no code and not the key) records nothing; an
// opened theme is always a step. A new step drops the
// steps that could be redone and, beyond kHistoryLimit, the oldest. Returns whether it recorded.
bool RecordEdit(History& history, const Edit& edit, const DocumentSnapshot& before,
                const Engine& engine);

// Window thread.
bool CanUndo(const History& history);
bool CanRedo(const History& history);

// Window thread, as a main-window command (the check box already copied into the document).
// Puts the newest applied step's field back to its text before, through the operation of its
// kind: the dialog's edit with that value (reset, rebuild, re-arm at the new tempo as the edit
// does), the program buttons' SetProgram, ToggleArpeggio, or ReplaceDocument with the document
// and name before an opened theme followed by WM_STOPPLAYBACK. False when there is nothing to
// undo. The caller then refreshes the display (which also sets the check box).
bool Undo(History& history, Engine& engine, bool arpeggioChecked);
// Window thread. The same forwards: applies the next step's text after, as the edit did.
bool Redo(History& history, Engine& engine, bool arpeggioChecked);
