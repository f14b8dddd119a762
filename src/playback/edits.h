// What the window does after a confirmed dialog, a program button, the check box or an opened
// theme: each operation takes the chosen value, writes the document, takes the playback lock where
// a tick could see the change, and rebuilds or re-arms. The caller refreshes the display after.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "document/theme_document.h"

struct Engine;

// Window thread. The check box command: reset the output, then RearmTimer.
void ToggleArpeggio(Engine& engine, bool arpeggioChecked);

// Window thread. The "+" and "-" buttons: reset the output always; step the part's program text
// within 1-128 and send its program change (bass channel 2, treble channel 1).
void StepProgram(Engine& engine, Part part, int direction /* +1 or -1 */);
// Window thread. What a program button does when its result is known: reset the output, write
// `text` as the part's program and send its program change. Undo and redo of a button use it.
void SetProgram(Engine& engine, Part part, std::string_view text);

// Window thread. Chord dialog OK: stores `code` in the slot of `slotCode` when it names one of the
// sixteen, then MIDI reset, ResolveProgression and VoiceProgression under the lock.
void ApplyChordCode(Engine& engine, int slotCode, const char* code);
// Window thread. A progression chosen for a take: the key and the sixteen codes of `source`
// written at once, then MIDI reset, ResolveProgression and VoiceProgression under the lock, as a
// chord edit does. Undo and redo of it use it too.
void ApplyProgression(Engine& engine, const ThemeDocument& source);
// Window thread. Key dialog OK (empty: nothing chosen, the stored key stays).
void ApplyKey(Engine& engine, std::optional<int> key);
// Window thread. Range dialog OK: also SetPitchFrame with the (new or kept) range note.
void ApplyRangeNote(Engine& engine, std::optional<int> rangeNote);
// Window thread. Meter dialog OK: kill the timer, new period, VoiceProgression, step 0, and while
// playing re-arm (in arpeggio mode after a MIDI reset).
void ApplyMeter(Engine& engine, std::optional<int> meter, bool arpeggioChecked);
// Window thread. Tempo dialog OK with the value shown: write bpm, RearmTimer.
void ApplyTempo(Engine& engine, int bpm, bool arpeggioChecked);
// Window thread. Velocity dialog OK: the part's velocity; VoiceProgression, step 0, MIDI reset.
void ApplyVelocity(Engine& engine, Part part, int velocity);

// Window thread. Instrument dialog: the preview plays the range note on channel 4 at velocity 80.
void PreviewInstrument(Engine& engine, int listIndex);  // release, program change, strike
void StopPreview(Engine& engine);                       // release only
// Instrument dialog OK: MIDI reset, release of the preview, then with a selection store index + 1
// and send the part's program change; without one (a stored program outside 1-128 and nothing
// chosen) keep the program and send none.
void ApplyProgram(Engine& engine, Part part, std::optional<int> listIndex);

// A confirmed settings dialog: which edit and the value chosen. The window applies it.
enum class DialogEdit : std::uint8_t { Chord, Key, Meter, Tempo, Program, Range, Velocity };
struct DialogChoice {
    DialogEdit edit = DialogEdit::Key;
    int slotCode = 0;          // Chord: the slot's code (10, 11, ... 81)
    FieldText code;            // Chord: the code built from the radios
    Part part = Part::Bass;    // Program, Velocity
    std::optional<int> value;  // Key, Meter, Range: the checked radio's value (empty: none);
                               // Tempo, Velocity: the value; Program: the list index (empty: none)
    bool operator==(const DialogChoice& other) const {
        return edit == other.edit && slotCode == other.slotCode &&
               code.view() == other.code.view() && part == other.part && value == other.value;
    }
};

// Window thread. The dialog's after-OK operation: one of the Apply operations above.
void ApplyDialogChoice(Engine& engine, const DialogChoice& choice, bool arpeggioChecked);

// Window thread. Opening a theme: replaces the whole document under the lock. The caller then
// refreshes the display and sends WM_STOPPLAYBACK.
void ReplaceDocument(Engine& engine, const ThemeDocument& fresh);
