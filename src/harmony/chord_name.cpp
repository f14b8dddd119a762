#include "harmony/chord_name.h"

#include "harmony/chord_code.h"
#include "harmony/key_tables.h"
#include "harmony/pitch_frame.h"
#include "harmony/resolve.h"

namespace {

int PitchClass(int note) {
    return ((note % 12) + 12) % 12;
}

// The alteration that makes the letter sound the note's pitch class, taken the short way round.
int Accidental(int note, int letter) {
    const int up = (PitchClass(note) - kLetterPitchClass[letter] + 12) % 12;
    return up > 6 ? up - 12 : up;
}

SpelledNote Spell(int note, int letter) {
    return {note, letter, Accidental(note, letter)};
}

struct QualityRow {
    int third, fifth, seventh;  // semitones above the root; seventh -1 for a triad
    const char* name;
};

constexpr QualityRow kQualities[] = {
    {4, 7, -1, ""},     {3, 7, -1, "m"},     {3, 6, -1, "dim"},    {4, 8, -1, "aug"},
    {4, 7, 11, "maj7"}, {4, 7, 10, "7"},     {3, 7, 10, "m7"},     {3, 6, 10, "m7b5"},
    {3, 6, 9, "dim7"},  {3, 7, 11, "mMaj7"}, {4, 8, 11, "maj7#5"},
};

const char* Quality(const ResolvedSlot& slot) {
    auto above = [&](int n) { return PitchClass(slot.chord[n] - slot.chord[0]); };
    const int seventh = slot.count == 4 ? above(3) : -1;
    for (const QualityRow& row : kQualities) {
        if (row.third == above(1) && row.fifth == above(2) && row.seventh == seventh) {
            return row.name;
        }
    }
    return "?";
}

void AppendAccidental(std::string& text, int accidental, AccidentalSigns signs) {
    const char* sharp = signs == AccidentalSigns::Ascii ? "#" : "\u266F";
    const char* flat = signs == AccidentalSigns::Ascii ? "b" : "\u266D";
    for (int i = 0; i < accidental; ++i) text += sharp;
    for (int i = 0; i > accidental; --i) text += flat;
}

void AppendLetter(std::string& text, const SpelledNote& note, AccidentalSigns signs) {
    text += kLetterNames[note.letter];
    AppendAccidental(text, note.accidental, signs);
}

}  // namespace

ChordName NameChord(std::string_view code, int key, const PitchFrame& frame,
                    const ResolvedSlot& held) {
    ChordName name;
    const ChordCodeReading reading = ReadChordCode(code);
    if (!reading.prefix.recognised || reading.degree < '1' || reading.degree > '7') return name;
    const int degree = reading.degree - '0';
    const KeySpellingResult spelling = RelatedKeySpelling(reading.prefix.related, key);
    ResolvedSlot slot = held;
    ApplyCodeReading(reading, BuildDegreeChord(frame, spelling, degree), slot);
    if (!HoldsChord(slot)) return name;  // a root on note 0 is silent, as playback treats it

    // Chord note n is written on every other scale letter from the degree's own.
    int letters[4];
    for (int n = 0; n < 4; ++n) {
        letters[n] = (TonicLetter(spelling.kind) + degree - 1 + 2 * n) % kLetterCount;
    }
    const int count = slot.count == 4 ? 4 : 3;

    name.holdsChord = true;
    name.related = reading.prefix.related;
    name.degree = degree;
    name.root = Spell(slot.chord[0], letters[0]);
    name.quality = Quality(slot);

    // The bass is the chord note the inversion names, an octave lower; an older bass kept by a code
    // without an inversion digit is spelled as whichever chord note it matches.
    int bassTone = -1;
    if (slot.inversion < count && PitchClass(slot.bass) == PitchClass(slot.chord[slot.inversion])) {
        bassTone = slot.inversion;
    }
    for (int n = 0; n < count && bassTone < 0; ++n) {
        if (PitchClass(slot.bass) == PitchClass(slot.chord[n])) bassTone = n;
    }
    name.bass = bassTone >= 0 ? Spell(slot.bass, letters[bassTone])
                              : Spell(slot.bass, PlainLetter(PitchClass(slot.bass)));
    name.slash = bassTone != 0;
    name.bassTone = bassTone;

    name.notes[0] = name.bass;
    for (int n = 0; n < count; ++n) name.notes[1 + n] = Spell(slot.chord[n], letters[n]);
    name.noteCount = 1 + count;
    return name;
}

std::string ChordNameText(const ChordName& name, AccidentalSigns signs) {
    std::string text;
    if (!name.holdsChord) return text;
    AppendLetter(text, name.root, signs);
    for (const char* c = name.quality; *c != '\0'; ++c) {
        if (*c == '#' || *c == 'b') {
            AppendAccidental(text, *c == '#' ? 1 : -1, signs);
        } else {
            text += *c;
        }
    }
    if (name.slash) {
        text += '/';
        AppendLetter(text, name.bass, signs);
    }
    return text;
}

std::string SpelledNoteText(const SpelledNote& note, AccidentalSigns signs) {
    std::string text;
    AppendLetter(text, note, signs);
    const int natural = note.note - note.accidental;  // the letter's own note
    const int octave = (natural >= 0 ? natural / 12 : (natural - 11) / 12) - 1;
    text += std::to_string(octave);
    return text;
}
