// A played note against the chord of its slot: a chord tone, a tone of the scale of the key the
// chord is drawn from, or outside it.
#include "harmony/note_roles.h"

#include <gtest/gtest.h>

#include <string>

#include "harmony/pitch_frame.h"

namespace {

struct RoleCase {
    int key;           // 0-23; 0 C major, 4 E major, 12 A minor
    const char* code;  // "0" for an empty slot
    int note;          // any octave
    NoteRole role;
};

constexpr NoteRole kChord = NoteRole::ChordTone;
constexpr NoteRole kScale = NoteRole::ScaleTone;
constexpr NoteRole kOutside = NoteRole::Outside;

TEST(NoteRoles, ANoteIsAChordToneAScaleToneOfTheSlotsKeyOrOutsideIt) {
    const RoleCase cases[] = {
        // C major's own chords; the octave does not count.
        {0, "O1", 60, kChord},
        {0, "O1", 76, kChord},
        {0, "O1", 62, kScale},
        {0, "O1", 61, kOutside},
        // A seventh is a chord tone; a triad's seventh degree is a scale tone.
        {0, "O57", 65, kChord},
        {0, "O5", 65, kScale},
        // Inversions: the bass is the chord's own note, the chord's other notes stay chord tones.
        {0, "O1/1", 64, kChord},
        {0, "O1/2", 60, kChord},
        {0, "O57/3", 65, kChord},
        {0, "O57/3", 71, kChord},
        // A chord of a related key is heard in that key: D is G major (F# in, F out), S is F
        // major (Bb in, B out), R is A harmonic minor (G# in, G out), P is C harmonic minor (Ab
        // and B in, A and Bb out).
        {0, "D1", 66, kScale},
        {0, "D1", 65, kOutside},
        {0, "S1", 70, kScale},
        {0, "S1", 71, kOutside},
        {0, "R5", 68, kChord},
        {0, "R5", 67, kOutside},
        {0, "R4", 68, kScale},
        {0, "P6", 68, kChord},
        {0, "P6", 71, kScale},
        {0, "P6", 69, kOutside},
        {0, "P6", 70, kOutside},
        // A sharp key and a minor key.
        {4, "O1", 68, kChord},
        {4, "O1", 63, kScale},
        {4, "O1", 62, kOutside},
        {12, "O1", 72, kChord},
        {12, "O57", 68, kChord},
        {12, "O1", 67, kOutside},
        {12, "O4", 71, kScale},
        // An empty slot: the key's scale, no chord tone.
        {0, "0", 60, kScale},
        {0, "0", 61, kOutside},
    };
    PitchFrame frame;
    SetPitchFrame(frame, 60);
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " " << c.code << " note " << c.note);
        const ChordName name = NameChord(c.code, c.key, frame, ResolvedSlot{});
        EXPECT_EQ(name.holdsChord, std::string(c.code) != "0");
        EXPECT_EQ(RoleOf(c.note, SlotTonesOf(name, c.key)), c.role);
    }
}

}  // namespace
