// The engine side of the main window's edits: each takes the chosen value, writes the document
// and brings the derived data, the timer and the sound up to date.
#include "playback/edits.h"

#include "harmony/pitch_frame.h"
#include "midi/channels.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/meter.h"
#include "playback/playback_lock.h"
#include "playback/rebuild.h"

namespace {

constexpr int kPreviewVelocity = 80;
constexpr int kLowestProgram = 1;
constexpr int kHighestProgram = 128;

// Window thread. The preview sounds the range note as the document holds it at this moment.
int PreviewNote(const Engine& engine) {
    return TextToInt(engine.doc.rangeNote);
}

// Window thread, lock held. Silences what sounds and rebuilds the notes in one step, so no tick
// strikes a note of the old chords after the reset (the next releases would miss it).
void ResetAndRebuild(Engine& engine) REQUIRES(engine.playbackLock) {
    MidiOutReset(engine.midi);
    ResolveEngineProgression(engine);
    VoiceEngineProgression(engine);
}

int ProgramChannel(Part part) {
    return part == Part::Bass ? kBassChannel : kTrebleChannel;
}

}  // namespace

void ToggleArpeggio(Engine& engine, bool arpeggioChecked) {
    // The old mode's timer goes before the reset: a tick of it after the reset would strike notes
    // that the new mode never releases.
    KillPlaybackTimer(engine);  // lock not held: the kill waits for a running tick
    MidiOutReset(engine.midi);
    CopyCheckBox(engine, arpeggioChecked);
    RearmTimer(engine, arpeggioChecked);
}

void StepProgram(Engine& engine, Part part, int direction) {
    FieldText& text = ProgramText(engine.doc, part);
    const int channel = ProgramChannel(part);
    const PlaybackLockHold locked(engine);  // the tick compares the two program texts
    MidiOutReset(engine.midi);              // always, also at a limit
    const int n = TextToInt(text);
    if (direction > 0 && n < kHighestProgram) {
        WriteNumber(text, n + 1);
    } else if (direction < 0 && n > kLowestProgram) {
        WriteNumber(text, n - 1);
    } else {
        return;
    }
    SendProgramChange(engine.midi, channel, TextToInt(text) - 1);
}

void SetProgram(Engine& engine, Part part, std::string_view text) {
    const PlaybackLockHold locked(engine);  // the tick compares the two program texts
    MidiOutReset(engine.midi);
    ProgramText(engine.doc, part).set(text);
    SendProgramChange(engine.midi, ProgramChannel(part),
                      WireProgram(ProgramText(engine.doc, part)));
}

void ApplyChordCode(Engine& engine, int slotCode, const char* code) {
    const int position = SlotCodePosition(slotCode);
    if (position >= 0 && code != nullptr)
        SlotText(engine.doc, position).set(code);  // ticks never read codes
    const PlaybackLockHold locked(engine);
    ResetAndRebuild(engine);
}

void ApplyProgression(Engine& engine, const ThemeDocument& source) {
    engine.doc.key = source.key;  // ticks never read the key or the codes
    for (int p = 0; p < kSlotCount; ++p) SlotText(engine.doc, p) = SlotText(source, p);
    const PlaybackLockHold locked(engine);
    ResetAndRebuild(engine);
}

void ApplyKey(Engine& engine, std::optional<int> key) {
    if (key) WriteNumber(engine.doc.key, *key);  // ticks never read the key
    const PlaybackLockHold locked(engine);
    ResetAndRebuild(engine);
}

void ApplyRangeNote(Engine& engine, std::optional<int> rangeNote) {
    if (rangeNote) WriteNumber(engine.doc.rangeNote, *rangeNote);  // ticks never read these two
    SetPitchFrame(engine.frame, TextToInt(engine.doc.rangeNote));
    const PlaybackLockHold locked(engine);
    ResetAndRebuild(engine);
}

void ApplyMeter(Engine& engine, std::optional<int> meter, bool arpeggioChecked) {
    if (meter) WriteNumber(engine.doc.meter, *meter);  // ticks read the pattern, not the meter
    KillPlaybackTimer(engine);  // lock not held: the kill waits for a running tick
    engine.playback.periodMs = StepPeriod(engine.doc).value_or(0);
    {
        const PlaybackLockHold locked(engine);
        VoiceEngineProgression(engine);
        engine.counters.step = 0;
    }
    if (engine.playback.playing == 1) {
        // A block chord rings on until the next tick releases it; an arpeggio starts afresh.
        if (arpeggioChecked) MidiOutReset(engine.midi);
        ArmTimer(engine, arpeggioChecked);
    }
}

void ApplyTempo(Engine& engine, int bpm, bool arpeggioChecked) {
    WriteNumber(engine.doc.bpm, bpm);  // ticks never read the tempo
    RearmTimer(engine, arpeggioChecked);
}

void ApplyVelocity(Engine& engine, Part part, int velocity) {
    const PlaybackLockHold locked(engine);
    WriteNumber(VelocityTextOf(engine.doc, part), velocity);
    VoiceEngineProgression(engine);
    engine.counters.step = 0;
    // Inside the lock: the next tick is step 0 of the current slot, struck after the reset.
    MidiOutReset(engine.midi);
}

// Window thread. Channel 4 is the preview's alone; the ticks never touch it, so no lock.
void PreviewInstrument(Engine& engine, int listIndex) {
    SendNoteOn(engine.midi, kPreviewChannel, PreviewNote(engine), 0);
    SendProgramChange(engine.midi, kPreviewChannel, listIndex);
    SendNoteOn(engine.midi, kPreviewChannel, PreviewNote(engine), kPreviewVelocity);
}

void StopPreview(Engine& engine) {
    SendNoteOn(engine.midi, kPreviewChannel, PreviewNote(engine), 0);
}

void ApplyProgram(Engine& engine, Part part, std::optional<int> listIndex) {
    const PlaybackLockHold locked(engine);  // the tick compares the two program texts
    MidiOutReset(engine.midi);
    StopPreview(engine);
    if (!listIndex) return;  // nothing chosen: keep the program
    FieldText& text = ProgramText(engine.doc, part);
    WriteNumber(text, *listIndex + 1);
    SendProgramChange(engine.midi, part == Part::Bass ? kBassChannel : kTrebleChannel,
                      TextToInt(text) - 1);
}

void ApplyDialogChoice(Engine& engine, const DialogChoice& choice, bool arpeggioChecked) {
    switch (choice.edit) {
        case DialogEdit::Chord:
            ApplyChordCode(engine, choice.slotCode, choice.code.c_str());
            return;
        case DialogEdit::Key:
            ApplyKey(engine, choice.value);
            return;
        case DialogEdit::Meter:
            ApplyMeter(engine, choice.value, arpeggioChecked);
            return;
        case DialogEdit::Tempo:
            ApplyTempo(engine, choice.value.value_or(0), arpeggioChecked);
            return;
        case DialogEdit::Program:
            ApplyProgram(engine, choice.part, choice.value);
            return;
        case DialogEdit::Range:
            ApplyRangeNote(engine, choice.value);
            return;
        case DialogEdit::Velocity:
            ApplyVelocity(engine, choice.part, choice.value.value_or(0));
            return;
    }
}

void ReplaceDocument(Engine& engine, const ThemeDocument& fresh) {
    const PlaybackLockHold locked(engine);  // the tick reads the program and velocity texts
    engine.doc = fresh;
}
