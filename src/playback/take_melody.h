// The melody of a take on the theme's sixteen slots, read from the take's .mid (take_export.h):
// slot 0 begins at the file's second bar line, a slot lasts what the theme's mode plays it (half a
// measure of block chords, a measure of arpeggios), the melody is what channel 3 played, and the
// chords' tracks are left aside. The window and `sorvanta-export --harmonise` read it alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/theme_document.h"
#include "harmony/melody_harmonise.h"
#include "playback/takes.h"

// Any thread. The beats (as the meter counts them) in one slot of meter 0-9 (any other as 4/4).
double BeatsPerSlot(int meter, bool arpeggio);

// Any thread. The notes played on channel 3 in `bytes`, timed in slots of meter 0-9 (any other
// as 4/4) in the given mode. A note ends at its note-off, at a note-on of velocity 0, at the next
// strike of the same key, or at the file's end. False with `error` (one line) for bytes that are
// no MIDI file.
bool ReadTakeMelody(std::span<const std::uint8_t> bytes, int meter, bool arpeggio,
                    std::vector<MelodyNote>& notes, std::string& error);

// What a kept take gives the harmoniser: its melody and the grid it was played on.
struct TakeMelody {
    std::vector<MelodyNote> notes;
    int meter = 8;
    bool arpeggio = false;
    double slotMs = 0;  // one slot's length when the take began
};

// Any thread. The take's melody on the slots of the meter and mode it began with; false when it
// holds no played note.
bool TakeMelodyOf(const Take& take, TakeMelody& melody);

// The proposals of one key for a take.
struct KeyProposals {
    int key = 0;
    bool themeKey = false;  // the theme's own key (else the key found from the take)
    std::vector<HarmonyProposal> proposals;
};

// Any thread. What the window lists for `take`: its melody, the proposals in the theme's key
// (0-23, any other as 0) and, when the take's notes fit another key best, in that key after them.
// False when the take holds no played note.
bool ProposeForTake(const Take& take, const ThemeDocument& theme, TakeMelody& melody,
                    std::vector<KeyProposals>& groups);
// Any thread. The theme with a proposal in it: its sixteen codes, and the group's key when it is
// not the theme's own (whose text then stays as it was).
ThemeDocument ProposalDocument(const ThemeDocument& theme, const KeyProposals& group,
                               const HarmonyProposal& proposal);

// Any thread. The three proposals for the take file `bytes` in the theme's key, its slots as the
// theme's meter and mode play them. False with `error` for bytes that are no MIDI file or hold no
// note on channel 3.
bool HarmoniseTakeFile(std::span<const std::uint8_t> bytes, const ThemeDocument& theme,
                       std::vector<HarmonyProposal>& proposals, std::string& error);
