/*
 * Works out the notes of a chord from a document and strikes or releases them on the preview
 * channel. engine.previewSounding links the two halves: it remembers what was struck, so that the
 * next chord or the end of the preview releases exactly those notes.
 */
#include "playback/preview.h"

#include "harmony/pitch_frame.h"
#include "midi/channels.h"
#include "playback/control.h"
#include "playback/engine.h"

PreviewChord ChordPreviewNotes(const ThemeDocument& doc, const PitchFrame& frame,
                               std::string_view code) {
    PitchFrame played = frame;
    // Places the local copy, so the caller's frame stays as it was.
    SetPitchFrame(played, TextToInt(doc.rangeNote));
    // A code with an inversion digit never looks at what the slot held before.
    const ChordName name = NameChord(code, TextToInt(doc.key), played, ResolvedSlot{});
    PreviewChord chord;
    if (!name.holdsChord) return chord;
    chord.count = name.noteCount;
    for (int i = 0; i < name.noteCount; ++i) chord.note[i] = name.notes[i].note;
    return chord;
}

PreviewChord TonicPreviewNotes(const ThemeDocument& doc, const PitchFrame& frame) {
    return ChordPreviewNotes(doc, frame, "O1/0");
}

void SoundPreviewChord(Engine& engine, const PreviewChord& chord) {
    // The release comes before the empty check, so a chord without notes still silences the one
    // before it.
    ReleasePreviewChord(engine);
    if (chord.count == 0) return;
    SendProgramChange(engine.midi, kPreviewChannel, WireProgram(engine.doc.trebleProgram));
    const int velocity = TextToInt(engine.doc.trebleVelocity);
    for (int i = 0; i < chord.count; ++i)
        SendNoteOn(engine.midi, kPreviewChannel, chord.note[i], velocity);
    engine.previewSounding = chord;
}

void ReleasePreviewChord(Engine& engine) {
    PreviewChord& sounding = engine.previewSounding;
    for (int i = 0; i < sounding.count; ++i)
        SendNoteOn(engine.midi, kPreviewChannel, sounding.note[i], 0);
    // Forgetting the chord makes a second release send nothing.
    sounding = PreviewChord{};
}
