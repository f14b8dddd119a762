/*
 * Builds a timed list of chord and note steps from a take's melody and its chord codes, then plays
 * it bit by bit as the caller reports the elapsed time. MakeAudition settles the whole order
 * beforehand, so PlayAudition only advances `next` and counts the sounding keys. The End step and
 * an early stop share one release, which also moves `next` past the last step, so later calls send
 * nothing.
 */
#include "playback/take_audition.h"

#include <algorithm>
#include <cmath>

#include "midi/channels.h"
#include "midi/midi_out.h"
#include "playback/engine.h"
#include "playback/preview.h"
#include "playback/wire_program.h"

Audition MakeAudition(const TakeMelody& melody, const ThemeDocument& doc, const PitchFrame& frame,
                      const std::array<std::string, kSlotCount>& codes) {
    Audition audition;
    for (int p = 0; p < kSlotCount; ++p) {
        audition.chords[p] = ChordPreviewNotes(doc, frame, codes[p]);
        audition.steps.push_back({p * melody.slotMs, AuditionStep::Kind::Chord, p});
    }
    // The first pass over the sixteen slots in which a note begins.
    double first = -1;
    for (const MelodyNote& n : melody.notes) {
        if (n.start >= 0 && (first < 0 || n.start < first)) first = n.start;
    }
    // Starts are counted in slots: a first note at 37.5 gives the pass 32, so notes starting from
    // 32 up to but not including 48 are heard, and this one sounds after 5.5 slot lengths.
    const double pass = first < 0 ? 0 : std::floor(first / kSlotCount) * kSlotCount;
    const double end = kSlotCount * melody.slotMs;
    for (const MelodyNote& n : melody.notes) {
        if (n.start < pass || n.start >= pass + kSlotCount) continue;
        const double on = (n.start - pass) * melody.slotMs;
        // A note held beyond the sixteenth slot is cut at the end of the audition.
        const double off = std::min(end, (n.end - pass) * melody.slotMs);
        audition.steps.push_back({on, AuditionStep::Kind::NoteOn, 0, n.note, n.velocity});
        audition.steps.push_back({std::max(on, off), AuditionStep::Kind::NoteOff, 0, n.note, 0});
    }
    // At equal times the releases first, then the chord, then the strikes.
    const auto order = [](AuditionStep::Kind k) {
        // Were a strike sorted before the release of the same key at the same time, that release
        // would silence the new note.
        return k == AuditionStep::Kind::NoteOff ? 0 : k == AuditionStep::Kind::Chord ? 1 : 2;
    };
    std::stable_sort(audition.steps.begin(), audition.steps.end(),
                     [&](const AuditionStep& a, const AuditionStep& b) {
                         return a.atMs != b.atMs ? a.atMs < b.atMs : order(a.kind) < order(b.kind);
                     });
    // Added after the sort: no step lies later than `end`, and releases at that very time still
    // come before it.
    audition.steps.push_back({end, AuditionStep::Kind::End});
    return audition;
}

double PlayAudition(Engine& engine, Audition& audition, double elapsedMs) {
    // `next` is 0 until the first step is sent, so the program goes out ahead of the first strike.
    if (audition.next == 0 && !audition.steps.empty()) {
        // The melody sounds with the treble program, as the keyboard plays along with the loop.
        MidiOutPlayAlongProgram(engine.midi, WireProgram(engine.doc.trebleProgram));
    }
    while (audition.next < audition.steps.size() &&
           audition.steps[audition.next].atMs <= elapsedMs) {
        const AuditionStep& step = audition.steps[audition.next++];
        switch (step.kind) {
            case AuditionStep::Kind::Chord:
                SoundPreviewChord(engine, audition.chords[step.slot]);
                break;
            // The take's notes go out on the play-along channel (3), where the keyboard played
            // them; the loop's ticks never use it.
            case AuditionStep::Kind::NoteOn:
                SendNoteOn(engine.midi, kPlayAlongChannel, step.note, step.velocity);
                // A count rather than a flag, as a key may be struck again before its first
                // release.
                ++audition.sounding[step.note & 0x7F];
                break;
            case AuditionStep::Kind::NoteOff:
                if (audition.sounding[step.note & 0x7F] > 0) {
                    SendNoteOn(engine.midi, kPlayAlongChannel, step.note, 0);
                    --audition.sounding[step.note & 0x7F];
                }
                break;
            case AuditionStep::Kind::End:
                StopAudition(engine, audition);
                return -1;
        }
    }
    return audition.next < audition.steps.size() ? audition.steps[audition.next].atMs : -1;
}

void StopAudition(Engine& engine, Audition& audition) {
    ReleasePreviewChord(engine);
    for (int note = 0; note < 128; ++note) {
        // One release for each strike still counted, which brings the count back to zero.
        for (; audition.sounding[note] > 0; --audition.sounding[note])
            SendNoteOn(engine.midi, kPlayAlongChannel, note, 0);
    }
    audition.next = audition.steps.size();
}
