// Hearing a proposed progression under the take it was made for: each slot's chord struck on the
// preview channel as the dialogs' previews sound it, one slot after the other at the take's slot
// length, and the take's notes of its first pass that holds any on the play-along channel (3), as
// the keyboard sounded them. The window plays it from a timer of its own.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "document/theme_document.h"
#include "harmony/harmony_types.h"
#include "playback/preview_chord.h"
#include "playback/take_melody.h"

struct Engine;

struct AuditionStep {
    double atMs = 0;
    enum class Kind : std::uint8_t { Chord, NoteOn, NoteOff, End } kind = Kind::End;
    int slot = 0;  // Chord: which chord
    int note = 0;  // NoteOn, NoteOff
    int velocity = 0;
};

struct Audition {
    std::vector<AuditionStep> steps;  // by time; the last is End
    std::array<PreviewChord, kSlotCount> chords;
    std::size_t next = 0;
    std::array<int, 128> sounding{};  // the melody's strikes not yet released, per key
};

// Any thread. The steps for `codes` (in the key of `doc`, voiced from its range note as previews
// are) under `melody`: sixteen slots of the take's length, the melody's notes of its first pass
// with a note, each at its own time within the pass.
Audition MakeAudition(const TakeMelody& melody, const ThemeDocument& doc, const PitchFrame& frame,
                      const std::array<std::string, kSlotCount>& codes);

// Window thread. Sends every step due at `elapsedMs` since the audition began; returns the time
// of the next step, or a negative number once the End step has released everything.
double PlayAudition(Engine& engine, Audition& audition, double elapsedMs);
// Window thread. Releases the chord and the melody's notes that sound; nothing when none does.
void StopAudition(Engine& engine, Audition& audition);
