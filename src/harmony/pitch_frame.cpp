#include "harmony/pitch_frame.h"

namespace {

constexpr unsigned Bit(int letter) {
    return 1u << letter;
}
constexpr int C = 0, D = 1, E = 2, F = 3, G = 4, A = 5, B = 6;

// The letters a scale raises and lowers. Only the G harmonic minor scale tests its lowered letters
// before its raised one; D harmonic minor raises first.
struct Signature {
    unsigned raised;
    unsigned lowered;
    bool lowerFirst;
};

constexpr Signature kSignatures[14] = {
    {0, 0, false},                                           // 0 C major
    {Bit(C) | Bit(F), 0, false},                             // 1 D major
    {Bit(C) | Bit(D) | Bit(F) | Bit(G), 0, false},           // 2 E major
    {0, Bit(B), false},                                      // 3 F major
    {Bit(F), 0, false},                                      // 4 G major
    {Bit(C) | Bit(F) | Bit(G), 0, false},                    // 5 A major
    {Bit(C) | Bit(D) | Bit(F) | Bit(G) | Bit(A), 0, false},  // 6 B major
    {0, Bit(E) | Bit(A), false},                             // 7 C harmonic minor
    {Bit(C), Bit(B), false},                                 // 8 D harmonic minor
    {Bit(D) | Bit(F), 0, false},                             // 9 E harmonic minor
    {0, Bit(D) | Bit(A) | Bit(B), false},                    // 10 F harmonic minor
    {Bit(F), Bit(E) | Bit(B), true},                         // 11 G harmonic minor
    {Bit(G), 0, false},                                      // 12 A harmonic minor
    {Bit(C) | Bit(F) | Bit(A), 0, false},                    // 13 B harmonic minor
};

// Moves the note by `step` if it equals the frame value of one of the letters; at most once.
void AlterIfFrameValue(const PitchFrame& frame, Note& note, unsigned letters, int step) {
    for (int letter = 0; letter < kLetterCount; ++letter) {
        if ((letters & Bit(letter)) != 0 && note == frame.note[letter]) {
            note = static_cast<Note>(note + step);
            return;
        }
    }
}

constexpr KeySpellingResult kKeySpellings[24] = {
    {0, 0},  {0, +1}, {1, 0},  {2, -1}, {2, 0},  {3, 0},   {3, +1}, {4, 0},
    {5, -1}, {5, 0},  {6, -1}, {6, 0},  {12, 0}, {12, +1}, {13, 0}, {7, 0},
    {7, +1}, {8, 0},  {8, +1}, {9, 0},  {10, 0}, {10, +1}, {11, 0}, {11, +1},
};

}  // namespace

void SetPitchFrame(PitchFrame& frame, int rangeNote) {
    const int r = rangeNote % 12;  // truncating: a negative range note gives r <= 0
    if (r < 0 || r == 1 || r == 3 || r == 6 || r == 8 || r == 10) return;
    for (int letter = 0; letter < kLetterCount; ++letter) {
        const int offset = (kLetterPitchClass[letter] - r + 12) % 12;
        // Wide sum, then the modular narrowing of the 8-bit note.
        frame.note[letter] = static_cast<Note>(static_cast<long long>(rangeNote) + offset);
    }
}

void ApplySignature(const PitchFrame& frame, DegreeChord& chord, SignatureKind kind) {
    if (kind < 1 || kind > 13) return;
    const Signature& s = kSignatures[kind];
    for (Note& note : chord.note) {
        if (s.lowerFirst) {
            AlterIfFrameValue(frame, note, s.lowered, -1);
            AlterIfFrameValue(frame, note, s.raised, +1);
        } else {
            AlterIfFrameValue(frame, note, s.raised, +1);
            AlterIfFrameValue(frame, note, s.lowered, -1);
        }
    }
}

KeySpellingResult KeySpelling(int key) {
    if (key < 0 || key > 23) key = 0;
    return kKeySpellings[key];
}

// A kind outside 0-13 counts as C.
int TonicLetter(SignatureKind kind) {
    if (kind >= 0 && kind <= 6) return kind;
    if (kind >= 7 && kind <= 13) return kind - 7;
    return 0;
}
