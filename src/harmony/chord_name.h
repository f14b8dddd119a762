// The absolute name of a slot's chord (E7/G#), spelled as its related key spells it, and the notes
// block mode strikes for it.
#pragma once

#include <string>
#include <string_view>

#include "harmony/harmony_types.h"

// A sounding note with the letter it is written on (C = 0 ... B = 6) and that letter's alteration
// in semitones, -2 (double flat) to +2 (double sharp).
struct SpelledNote {
    int note = 0;  // MIDI note number
    int letter = 0;
    int accidental = 0;
};

inline constexpr int kMaxStruckNotes = 5;  // the bass and four chord notes

struct ChordName {
    bool holdsChord = false;  // false for an empty slot: no name and no notes
    RelatedKey related = RelatedKey::O;
    int degree = 0;  // 1-7 in the related key
    SpelledNote root;
    // "", "m", "dim", "aug", "maj7", "7", "m7", "m7b5", "dim7", "mMaj7" or "maj7#5" ("?" for notes
    // that only a range note above the range dialog's can produce).
    const char* quality = "";
    bool slash = false;  // the bass is not the root
    int bassTone = 0;    // the chord note in the bass: 0 root ... 3 seventh; -1 none of them
    SpelledNote bass;
    int noteCount = 0;
    SpelledNote notes[kMaxStruckNotes];  // strike order: the bass, then the chord notes
};

// Any thread. Resolves the code in the key (0-23, any other as 0) with the frame, as block mode
// would play it, and names it. `held` is what the slot held before: a code without an inversion
// digit keeps its bass and inversion, as playback does.
ChordName NameChord(std::string_view code, int key, const PitchFrame& frame,
                    const ResolvedSlot& held);

enum class AccidentalSigns {
    Ascii,  // "#", "b", "##", "bb"
    Music,  // "♯", "♭", "♯♯", "♭♭" (UTF-8)
};

// Any thread. "C#m7b5/E"; empty for an empty slot.
std::string ChordNameText(const ChordName& name, AccidentalSigns signs);
// Any thread. Letter, accidental and octave, C4 being 60; the octave is the letter's, so B#3 is 60.
std::string SpelledNoteText(const SpelledNote& note, AccidentalSigns signs);
