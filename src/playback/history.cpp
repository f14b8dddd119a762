// The undo history: each step keeps the edited field's two texts, and an undo or a redo writes
// one of them back through the edit operation of the step's kind.
#include "playback/history.h"

#include <string_view>

#include "playback/control.h"
#include "playback/edits.h"
#include "playback/playback_lock.h"

namespace {

// The edited field's text; empty for a chord code that names no slot.
std::string_view FieldOf(const ThemeDocument& doc, const Edit& edit) {
    switch (edit.kind) {
        case EditKind::Chord: {
            const int position = SlotCodePosition(edit.slotCode);
            return position < 0 ? std::string_view() : SlotText(doc, position).view();
        }
        case EditKind::Key:
            return doc.key.view();
        case EditKind::Meter:
            return doc.meter.view();
        case EditKind::Tempo:
            return doc.bpm.view();
        case EditKind::Range:
            return doc.rangeNote.view();
        case EditKind::TrebleVelocity:
            return doc.trebleVelocity.view();
        case EditKind::BassVelocity:
            return doc.bassVelocity.view();
        case EditKind::BassInstrument:
        case EditKind::BassProgramButton:
            return doc.bassProgram.view();
        case EditKind::TrebleInstrument:
        case EditKind::TrebleProgramButton:
            return doc.trebleProgram.view();
        case EditKind::Arpeggio:
            return doc.arpeggio.view();
        case EditKind::OpenedTheme:
        case EditKind::Progression:
            break;
    }
    return std::string_view();
}

// The edits write numbers as plain decimals; a text from a theme file that reads as the same
// number but is spelt otherwise ("abc" for 0) is put back as it was. Every reader converts the
// text again, so nothing derived changes; the lock because ticks read these texts.
template <typename Text>
void KeepSpelling(Engine& engine, Text& field, const FieldText& text) {
    if (field == text.view()) return;
    const PlaybackLockHold locked(engine);
    field.set(text.view());
}

// Window thread. Writes `text` into the edited field as the edit of `edit.kind` would.
void ApplyField(Engine& engine, const Edit& edit, const FieldText& text, bool arpeggioChecked) {
    ThemeDocument& doc = engine.doc;
    switch (edit.kind) {
        case EditKind::Chord:
            ApplyChordCode(engine, edit.slotCode, text.c_str());
            break;
        // Ticks never read the key, meter or range texts: they are written first and the edit
        // then runs as for a dialog that kept the stored value.
        case EditKind::Key:
            doc.key.set(text.view());
            ApplyKey(engine, std::nullopt);
            break;
        case EditKind::Meter:
            doc.meter.set(text.view());
            ApplyMeter(engine, std::nullopt, arpeggioChecked);
            break;
        case EditKind::Range:
            doc.rangeNote.set(text.view());
            ApplyRangeNote(engine, std::nullopt);
            break;
        case EditKind::Tempo:
            ApplyTempo(engine, TextToInt(text), arpeggioChecked);
            KeepSpelling(engine, doc.bpm, text);
            break;
        case EditKind::TrebleVelocity:
            ApplyVelocity(engine, Part::Treble, TextToInt(text));
            KeepSpelling(engine, doc.trebleVelocity, text);
            break;
        case EditKind::BassVelocity:
            ApplyVelocity(engine, Part::Bass, TextToInt(text));
            KeepSpelling(engine, doc.bassVelocity, text);
            break;
        case EditKind::BassInstrument:
            ApplyProgram(engine, Part::Bass, WireProgram(text));
            KeepSpelling(engine, doc.bassProgram, text);
            break;
        case EditKind::TrebleInstrument:
            ApplyProgram(engine, Part::Treble, WireProgram(text));
            KeepSpelling(engine, doc.trebleProgram, text);
            break;
        case EditKind::BassProgramButton:
            SetProgram(engine, Part::Bass, text.view());
            break;
        case EditKind::TrebleProgramButton:
            SetProgram(engine, Part::Treble, text.view());
            break;
        case EditKind::Arpeggio:
            ToggleArpeggio(engine, TextToInt(text) != 0);
            doc.arpeggio.set(text.view());  // ticks never read it
            break;
        case EditKind::OpenedTheme:
        case EditKind::Progression:
            break;
    }
}

// Window thread. An opened theme's side of a step, applied as an open applies a theme.
void ApplyTheme(Engine& engine, const DocumentSnapshot& theme) {
    engine.themeName = theme.name;  // window thread only; the ticks never read the name
    ThemeDocument fresh = theme.doc;
    fresh.themeName = theme.doc.themeName != nullptr ? engine.themeName.c_str() : nullptr;
    ReplaceDocument(engine, fresh);
    SendWindowMessage(engine, WM_STOPPLAYBACK);
}

void Apply(Engine& engine, const HistoryStep& step, bool forwards, bool arpeggioChecked) {
    if (step.edit.kind == EditKind::OpenedTheme) {
        ApplyTheme(engine, forwards ? *step.themeAfter : *step.themeBefore);
    } else if (step.edit.kind == EditKind::Progression) {
        ApplyProgression(engine, (forwards ? step.themeAfter : step.themeBefore)->doc);
    } else {
        ApplyField(engine, step.edit, forwards ? step.after : step.before, arpeggioChecked);
    }
}

}  // namespace

DocumentSnapshot TakeSnapshot(const Engine& engine) {
    return {engine.doc, engine.themeName};
}

bool RecordEdit(History& history, const Edit& edit, const DocumentSnapshot& before,
                const Engine& engine) {
    HistoryStep step{edit, {}, {}, nullptr, nullptr};
    if (edit.kind == EditKind::Progression) {
        bool changed = before.doc.key.view() != engine.doc.key.view();
        for (int p = 0; p < kSlotCount; ++p)
            changed = changed || SlotText(before.doc, p).view() != SlotText(engine.doc, p).view();
        if (!changed) return false;
    }
    if (edit.kind == EditKind::OpenedTheme || edit.kind == EditKind::Progression) {
        step.themeBefore = std::make_unique<DocumentSnapshot>(before);
        step.themeAfter = std::make_unique<DocumentSnapshot>(TakeSnapshot(engine));
    } else {
        const std::string_view was = FieldOf(before.doc, edit);
        const std::string_view now = FieldOf(engine.doc, edit);
        if (was == now) return false;
        step.before.set(was);
        step.after.set(now);
    }
    history.steps.erase(history.steps.begin() + static_cast<std::ptrdiff_t>(history.done),
                        history.steps.end());
    history.steps.push_back(std::move(step));
    if (history.steps.size() > kHistoryLimit) history.steps.pop_front();
    history.done = history.steps.size();
    return true;
}

bool CanUndo(const History& history) {
    return history.done > 0;
}

bool CanRedo(const History& history) {
    return history.done < history.steps.size();
}

bool Undo(History& history, Engine& engine, bool arpeggioChecked) {
    if (!CanUndo(history)) return false;
    --history.done;
    Apply(engine, history.steps[history.done], false, arpeggioChecked);
    return true;
}

bool Redo(History& history, Engine& engine, bool arpeggioChecked) {
    if (!CanRedo(history)) return false;
    Apply(engine, history.steps[history.done], true, arpeggioChecked);
    ++history.done;
    return true;
}
