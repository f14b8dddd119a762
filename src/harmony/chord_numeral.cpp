#include "harmony/chord_numeral.h"

#include <string_view>

#include "harmony/key_tables.h"
#include "harmony/pitch_frame.h"

namespace {

constexpr const char* kUpper[kLetterCount] = {"I", "II", "III", "IV", "V", "VI", "VII"};
constexpr const char* kLower[kLetterCount] = {"i", "ii", "iii", "iv", "v", "vi", "vii"};

// Semitones of each degree above the tonic: the major scale, the harmonic minor scale.
constexpr int kMajorScale[kLetterCount] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinorScale[kLetterCount] = {0, 2, 3, 5, 7, 8, 11};

struct QualityMark {
    std::string_view quality;  // as ChordName holds it
    bool upper;
    std::string_view music;
    std::string_view ascii;
};

constexpr QualityMark kMarks[] = {
    {"", true, "", ""},           {"m", false, "", ""},         {"dim", false, "°", "o"},
    {"aug", true, "+", "+"},      {"maj7", true, "maj", "maj"}, {"7", true, "", ""},
    {"m7", false, "", ""},        {"m7b5", false, "ø", "%"},    {"dim7", false, "°", "o"},
    {"mMaj7", false, "maj", "maj"}, {"maj7#5", true, "+maj", "+maj"},
};
constexpr QualityMark kUnknownMark = {"?", true, "?", "?"};

const QualityMark& MarkOf(std::string_view quality) {
    for (const QualityMark& mark : kMarks) {
        if (mark.quality == quality) return mark;
    }
    return kUnknownMark;
}

int PitchClass(int value) {
    return ((value % 12) + 12) % 12;
}

// The letters each related key's tonic lies above the main tonic (O, D, S, R, DR, SR, P): of a
// major key, of a minor key. Its spelling may differ (the parallel key of G♯ minor is written
// A♭ major), but its place among the main key's degrees does not.
constexpr int kMajorKeySteps[kRelatedKeyCount] = {0, 4, 3, 5, 2, 1, 0};
constexpr int kMinorKeySteps[kRelatedKeyCount] = {0, 4, 3, 2, 6, 5, 0};

struct KeyTonic {
    int pitchClass;
    bool minor;
};

KeyTonic TonicOf(KeySpellingResult spelling) {
    return {PitchClass(kLetterPitchClass[TonicLetter(spelling.kind)] + spelling.shift),
            spelling.kind >= 7};
}

// A degree (0-6) of the main key and how far a note lies off that degree's scale note, -6 to +5
// semitones.
struct ScaleDegree {
    int degree;
    int accidental;
};

ScaleDegree DegreeIn(const KeyTonic& key, int degree, int pitchClass) {
    const int scale = (key.minor ? kMinorScale : kMajorScale)[degree];
    const int off = PitchClass(pitchClass - key.pitchClass - scale);
    return {degree, off > 5 ? off - 12 : off};
}

void AppendNumeral(std::string& text, ScaleDegree degree, bool upper, AccidentalSigns signs) {
    const bool ascii = signs == AccidentalSigns::Ascii;
    for (int i = 0; i < degree.accidental; ++i) text += ascii ? "#" : "\u266F";
    for (int i = 0; i > degree.accidental; --i) text += ascii ? "b" : "\u266D";
    text += (upper ? kUpper : kLower)[degree.degree];
}

// The quality mark and the inversion's figures.
void AppendQualityAndFigures(std::string& text, const ChordName& name, const QualityMark& mark,
                             AccidentalSigns signs) {
    text += signs == AccidentalSigns::Ascii ? mark.ascii : mark.music;
    constexpr const char* kTriad[3] = {"", "6", "64"};
    constexpr const char* kSeventh[4] = {"7", "65", "43", "42"};
    const bool seventh = name.noteCount == 5;  // the bass and four chord notes
    const int tone = name.bassTone < 0 || name.bassTone > (seventh ? 3 : 2) ? 0 : name.bassTone;
    text += seventh ? kSeventh[tone] : kTriad[tone];
}

}  // namespace

std::string ChordNumeralText(const ChordName& name, int key, AccidentalSigns signs) {
    std::string text;
    if (!name.holdsChord) return text;
    const KeyTonic main = TonicOf(RelatedKeySpelling(RelatedKey::O, key));
    const KeyTonic related = TonicOf(RelatedKeySpelling(name.related, key));
    const int step = (main.minor ? kMinorKeySteps : kMajorKeySteps)[static_cast<int>(name.related)];
    const QualityMark& mark = MarkOf(name.quality);
    if (name.related == RelatedKey::O || name.related == RelatedKey::P || name.degree == 1) {
        const int degree = (step + name.degree - 1) % kLetterCount;
        const int rootClass = PitchClass(name.root.note);
        AppendNumeral(text, DegreeIn(main, degree, rootClass), mark.upper, signs);
        AppendQualityAndFigures(text, name, mark, signs);
        return text;
    }
    // Applied: the numeral in the related key (whose scale holds the chord), then that key's
    // tonic as the main key numbers it.
    AppendNumeral(text, {name.degree - 1, 0}, mark.upper, signs);
    AppendQualityAndFigures(text, name, mark, signs);
    text += '/';
    AppendNumeral(text, DegreeIn(main, step, related.pitchClass), !related.minor, signs);
    return text;
}
