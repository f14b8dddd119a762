// Chords for a melody: the best sixteen-slot progressions in a key for the notes a player played
// over the loop. Each slot's chord is scored by how its chord tones cover the notes sounding in
// that slot (by length, the slot's first beat counting double), the sequence by the table of moves
// (chord_moves.h), the loop coming round from the last slot to the first; the search keeps the
// best few paths through the sixteen slots (a Viterbi search with a short list per chord).
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "document/theme_document.h"

// One played note, its times counted in slots from the start of slot 0 (slot p spans p to p + 1;
// a time before 0 lies before the loop began).
struct MelodyNote {
    double start = 0;
    double end = 0;
    int note = 0;  // MIDI note number
    int velocity = 0;
};

// How much each pitch class (C = 0) sounds in each of the sixteen slots.
using PitchWeights = std::array<double, 12>;
using MelodySlots = std::array<PitchWeights, kSlotCount>;

// Any thread. The notes folded onto the sixteen slots: a note counts in each slot by the part of
// its length that falls there, that part doubled where it lies on the slot's first beat (the
// first `1 / beatsPerSlot` of the slot, at most its first half); what lies after slot 15 counts in
// the slot it falls on when the loop comes round, what lies before slot 0 not at all.
MelodySlots FoldMelody(std::span<const MelodyNote> notes, double beatsPerSlot);

// One chord the search may choose: a code the chord dialog builds (root position), the pitch
// classes it strikes.
struct HarmonyChord {
    std::string code;      // "D57/0"
    unsigned classes = 0;  // one bit per pitch class, C = bit 0
    int tones = 0;
};

// What the search needs of a key, built once and used for any number of melodies.
struct Harmoniser {
    int key = 0;
    std::vector<HarmonyChord> chords;  // every triad and seventh of the seven related keys,
                                       // no two striking the same pitch classes
    std::vector<int> moves;            // chords × chords: the table's weight from row to column
    std::vector<int> standing;         // the table's weight of each chord wherever it stands
};

// Any thread. The search's chords and weights for key 0-23 (any other as key 0).
Harmoniser BuildHarmoniser(int key);

struct HarmonyProposal {
    std::array<std::string, kSlotCount> codes;  // in playing order, as theme files hold them
    double score = 0;
};

inline constexpr int kProposalCount = 3;

// Any thread. The `count` best progressions for the melody, best first, no two alike. A slot
// where nothing sounds takes what the moves favour.
std::vector<HarmonyProposal> Harmonise(const Harmoniser& harmoniser, const MelodySlots& melody,
                                       int count = kProposalCount);

// Any thread. The key 0-23 the melody's pitch classes fit best (the major and minor key
// profiles of listening tests, correlated with what sounds); `fallback` when nothing sounds.
int FindMelodyKey(const MelodySlots& melody, int fallback);
