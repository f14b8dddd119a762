#include "harmony/pitch_frame.h"

#include <gtest/gtest.h>

#include <climits>

#include "harmony_rig.h"

namespace {

// Letters in the order C D E F G A B.
struct FrameCase {
    int rangeNote;
    Seven frame;
};

TEST(SetPitchFrame, PlacesEveryLetterAtOrAboveTheRangeNote) {
    const FrameCase cases[] = {
        {60, {60, 62, 64, 65, 67, 69, 71}},
        {62, {72, 62, 64, 65, 67, 69, 71}},
        {69, {72, 74, 76, 77, 79, 69, 71}},
        {64, {72, 74, 64, 65, 67, 69, 71}},
        {65, {72, 74, 76, 65, 67, 69, 71}},
        {67, {72, 74, 76, 77, 67, 69, 71}},
        {71, {72, 74, 76, 77, 79, 81, 71}},
        {12, {12, 14, 16, 17, 19, 21, 23}},
        {107, {108, 110, 112, 113, 115, 117, 107}},
        {0, {0, 2, 4, 5, 7, 9, 11}},
        // A negative multiple of 12 has remainder 0 and places the frame like any C.
        {-12, {-12, -10, -8, -7, -5, -3, -1}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.rangeNote);
        PitchFrame frame;
        SetPitchFrame(frame, c.rangeNote);
        EXPECT_EQ(Notes(frame), c.frame);
    }
}

TEST(SetPitchFrame, BlackKeysAndNegativeRangeNotesLeaveTheFrameAlone) {
    for (int rangeNote : {61, 63, 66, 68, 70, -1, -13, -29, INT_MIN}) {
        SCOPED_TRACE(rangeNote);
        PitchFrame startUp;
        SetPitchFrame(startUp, rangeNote);
        EXPECT_EQ(Notes(startUp), (Seven{60, 62, 64, 65, 67, 69, 71}));

        PitchFrame placed;
        SetPitchFrame(placed, 69);
        SetPitchFrame(placed, rangeNote);
        EXPECT_EQ(Notes(placed), (Seven{72, 74, 76, 77, 79, 69, 71}));
    }
}

TEST(SetPitchFrame, NotesWrapAsEightBitValues) {
    PitchFrame frame;
    SetPitchFrame(frame, 120);  // C 120 ... G 127, then A 129 and B 131 wrap
    EXPECT_EQ(Notes(frame), (Seven{120, 122, 124, 125, 127, -127, -125}));
    SetPitchFrame(frame, 768 + 60);  // 768 is a multiple of both 12 and 256
    EXPECT_EQ(Notes(frame), (Seven{60, 62, 64, 65, 67, 69, 71}));
    SetPitchFrame(frame, INT_MAX);  // 0x7fffffff is a G; the letters above it pass 2^31
    EXPECT_EQ(Notes(frame), (Seven{4, 6, 8, 9, -1, 1, 3}));
}

struct SignatureCase {
    int rangeNote;
    SignatureKind kind;
    Four before;
    Four after;
};

TEST(ApplySignature, AltersExactlyTheFrameValuesOfTheKindsLetters) {
    const SignatureCase cases[] = {
        {60, 11, {67, 71, 62, 65}, {67, 70, 62, 66}},  // G minor: B flat, F sharp
        {60, 8, {62, 65, 69, 60}, {62, 65, 69, 61}},   // D minor: C sharp
        {60, 8, {71, 62, 65, 69}, {70, 62, 65, 69}},   // D minor: B flat
        {60, 0, {60, 64, 67, 71}, {60, 64, 67, 71}},
        {60, 7, {60, 64, 67, 71}, {60, 63, 67, 71}},   // C minor: E flat
        {60, 10, {62, 65, 69, 71}, {61, 65, 68, 70}},  // F minor: D flat, A flat, B flat
        {60, 6, {60, 62, 65, 67}, {61, 63, 66, 68}},   // B major
        {60, 13, {69, 60, 64, 65}, {70, 61, 64, 66}},  // B minor: A sharp, C sharp, F sharp
        {69, 1, {72, 77, 60, 74}, {73, 78, 60, 74}},   // not a frame value: 60 stays
        {60, 12, {79, 67, 55, 71}, {79, 68, 55, 71}},  // only the frame's own G is raised
        {60, 14, {60, 64, 65, 71}, {60, 64, 65, 71}},  // no such kind
        {60, -1, {60, 64, 65, 71}, {60, 64, 65, 71}},
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.rangeNote << " kind " << c.kind);
        PitchFrame frame;
        SetPitchFrame(frame, c.rangeNote);
        DegreeChord chord;
        for (int n = 0; n < 4; ++n) chord.note[n] = static_cast<Note>(c.before[n]);
        ApplySignature(frame, chord, c.kind);
        EXPECT_EQ(Notes(chord), c.after);
    }
}

TEST(ApplySignature, WrapsAtTheTopOfTheEightBitRange) {
    PitchFrame frame;
    SetPitchFrame(frame, 127);  // G 127, A 129 -> -127, ...
    DegreeChord chord{{127, 127, 0, 0}};
    ApplySignature(frame, chord, 12);  // A minor raises G
    EXPECT_EQ(Notes(chord), (Four{-128, -128, 0, 0}));
}

TEST(KeySpelling, SpellsBlackKeyTonicsFromANeighbouringLetter) {
    struct Case {
        int key;
        SignatureKind kind;
        int shift;
    };
    const Case cases[] = {
        {0, 0, 0},   {1, 0, 1},   {2, 1, 0},   {3, 2, -1},  {4, 2, 0},  {5, 3, 0},   {6, 3, 1},
        {7, 4, 0},   {8, 5, -1},  {9, 5, 0},   {10, 6, -1}, {11, 6, 0}, {12, 12, 0}, {13, 12, 1},
        {14, 13, 0}, {15, 7, 0},  {16, 7, 1},  {17, 8, 0},  {18, 8, 1}, {19, 9, 0},  {20, 10, 0},
        {21, 10, 1}, {22, 11, 0}, {23, 11, 1}, {24, 0, 0},  {-1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const KeySpellingResult s = KeySpelling(c.key);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.shift, c.shift);
    }
}

TEST(TonicLetter, CountsLettersFromCInBothGroups) {
    const int expected[14] = {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6};
    for (int kind = 0; kind < 14; ++kind) EXPECT_EQ(TonicLetter(kind), expected[kind]) << kind;
}

}  // namespace
