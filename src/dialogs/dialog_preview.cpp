// The dialogs' previews over the engine: the notes from a copy of the document with the choice in
// it, the sound from the engine's preview operations.
#include "dialogs/dialogs.h"
#include "midi/midi_out.h"
#include "playback/edits.h"
#include "playback/engine.h"
#include "playback/preview.h"

DialogPreview EnginePreview(Engine& engine) {
    DialogPreview preview;
    preview.instrument = [&engine](std::optional<int> listIndex) {
        if (listIndex) {
            PreviewInstrument(engine, *listIndex);
        } else {
            StopPreview(engine);
        }
    };
    preview.chord = [&engine](std::string_view code) {
        SoundPreviewChord(engine, ChordPreviewNotes(engine.doc, engine.frame, code));
    };
    preview.key = [&engine](int key) {
        ThemeDocument chosen = engine.doc;
        WriteNumber(chosen.key, key);
        SoundPreviewChord(engine, TonicPreviewNotes(chosen, engine.frame));
    };
    preview.range = [&engine](int rangeNote) {
        ThemeDocument chosen = engine.doc;
        WriteNumber(chosen.rangeNote, rangeNote);
        SoundPreviewChord(engine, TonicPreviewNotes(chosen, engine.frame));
    };
    preview.release = [&engine] { ReleasePreviewChord(engine); };
    preview.heldKeys = [&engine] {
        int notes[128];
        const int count = MidiOutHeldKeys(engine.midi, notes);
        return std::vector<int>(notes, notes + count);
    };
    return preview;
}
