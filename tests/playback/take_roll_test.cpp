// A take as a piano roll: bars and slots on the take's grid, each played note with its role in
// the slot it falls in, and the roll laid out on a page of pixels.
#include "playback/take_roll.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "harmony/pitch_frame.h"
#include "playback/roll_layout.h"
#include "take_rig.h"

namespace {

// The tones of the rig's slots as the view takes them: named in the theme's key (C major).
struct Tones {
    std::array<SlotTones, kSlotCount> slots;
    SlotTones key;
    explicit Tones(const Engine& engine) {
        PitchFrame frame;
        SetPitchFrame(frame, 60);
        for (int p = 0; p < kSlotCount; ++p) {
            slots[p] = SlotTonesOf(
                NameChord(SlotText(engine.doc, p).view(), 0, frame, ResolvedSlot{}), 0);
        }
        key = SlotTonesOf(ChordName{}, 0);
    }
};

struct Bar {
    long long at;
    int measure;
    bool operator==(const Bar&) const = default;
};
struct Span {
    long long start, end;
    int slot;
    bool operator==(const Span&) const = default;
};
struct Played {
    long long start, end;
    int note, slot;
    NoteRole role;
    bool operator==(const Played&) const = default;
};
void PrintTo(const Bar& b, std::ostream* os) {
    *os << "{" << b.at << ", " << b.measure << "}";
}
void PrintTo(const Span& s, std::ostream* os) {
    *os << "{" << s.start << ", " << s.end << ", " << s.slot << "}";
}
void PrintTo(const Played& n, std::ostream* os) {
    *os << "{" << n.start << ", " << n.end << ", " << n.note << ", " << n.slot << ", "
        << static_cast<int>(n.role) << "}";
}

std::vector<Bar> Bars(const TakeRoll& roll) {
    std::vector<Bar> out;
    for (const RollBar& b : roll.bars) out.push_back({b.at, b.measure});
    return out;
}
std::vector<Span> Spans(const TakeRoll& roll) {
    std::vector<Span> out;
    for (const RollSlot& s : roll.spans) out.push_back({s.start, s.end, s.slot});
    return out;
}
std::vector<Played> Notes(const TakeRoll& roll) {
    std::vector<Played> out;
    for (const RollNote& n : roll.notes) out.push_back({n.start, n.end, n.note, n.slot, n.role});
    return out;
}

// Block chords in 4/4 at 120: a tick every 1000 ms is a slot of half a measure (960 file ticks);
// the first tick sits on the second bar line (1920), the bar before it holds the lead-in.
TEST(TakeRoll, BlockSlotsAreHalfMeasuresAndNotesTakeTheRoleOfTheirSlot) {
    TakeRig rig({"O1/0", "O4/0", "O57/0", "R5/0"});
    const Tones tones(rig.playback.engine);
    rig.Key(kPlayNs - 500 * kMs, 61, 90);  // before Play (1.5 periods before the first tick)
    rig.Key(kPlayNs - 250 * kMs, 61, 0);
    std::vector<std::int64_t> at;
    for (int tick = 0; tick < 5; ++tick) at.push_back(rig.Tick());
    rig.Key(at[0] + 100 * kMs, 64, 100);  // E in C: a chord tone
    rig.Key(at[0] + 600 * kMs, 64, 0);
    rig.Key(at[1] + 500 * kMs, 62, 100);  // D in F: a scale tone, held into G7
    rig.Key(at[2] + 500 * kMs, 62, 0);
    rig.Key(at[2] + 500 * kMs, 65, 100);  // F in G7: its seventh
    rig.Key(at[3] + 250 * kMs, 65, 0);
    rig.Key(at[3] + 500 * kMs, 67, 100);  // G in E (A harmonic minor's): outside
    rig.Key(at[3] + 750 * kMs, 68, 100);  // G# in E: a chord tone, still held at Stop
    rig.Key(at[3] + 760 * kMs, 67, 0);
    rig.Stop(at[4] + 200 * kMs);
    ASSERT_EQ(rig.takes->kept.size(), 1u);

    const TakeRoll roll = TakeRollOf(rig.takes->kept[0], tones.slots, tones.key);
    EXPECT_EQ(roll.ticksPerMeasure, 1920);
    EXPECT_EQ(Bars(roll), (std::vector<Bar>{{0, 0}, {1920, 1}, {3840, 2}, {5760, 3}}));
    EXPECT_EQ(roll.length, 7680);
    EXPECT_EQ(Spans(roll), (std::vector<Span>{{1920, 2880, 0},
                                              {2880, 3840, 1},
                                              {3840, 4800, 2},
                                              {4800, 5760, 3},
                                              {5760, 6720, 4}}));
    const long long stop = 5760 + 192;  // 200 ms after the fifth tick
    EXPECT_EQ(Notes(roll), (std::vector<Played>{{480, 720, 61, -1, NoteRole::Outside},
                                                {2016, 2496, 64, 0, NoteRole::ChordTone},
                                                {3360, 4320, 62, 1, NoteRole::ScaleTone},
                                                {4320, 5040, 65, 2, NoteRole::ChordTone},
                                                {5280, 5530, 67, 3, NoteRole::Outside},
                                                {5520, stop, 68, 3, NoteRole::ChordTone}}));
}

// The arpeggio strikes a slot at the first of a measure's eight steps: a slot is a measure (the
// empty third slot too), the last one as far as its last step.
TEST(TakeRoll, ArpeggioSlotsAreMeasures) {
    TakeRig rig({"O1/0", "O5/0"}, /*arpeggio=*/true);
    std::int64_t t = 0;
    for (int tick = 0; tick < 20; ++tick) t = rig.Tick();
    rig.Stop(t + 100 * kMs);
    const Tones tones(rig.playback.engine);
    const TakeRoll roll = TakeRollOf(rig.takes->kept[0], tones.slots, tones.key);
    EXPECT_EQ(Spans(roll), (std::vector<Span>{{1920, 3840, 0}, {3840, 5760, 1}, {5760, 6720, 2}}));
    EXPECT_EQ(Bars(roll), (std::vector<Bar>{{0, 0}, {1920, 1}, {3840, 2}, {5760, 3}}));
    EXPECT_TRUE(roll.notes.empty());
}

// On a page 160 pixels a measure: x is the file time at 160/1920 a tick, the rows share the
// height under the header, two octaves at the least, centred on the notes.
TEST(TakeRoll, TheLayoutPlacesTimesPitchesAndSlotsOnThePage) {
    TakeRoll roll;
    roll.ticksPerMeasure = 1920;
    roll.length = 3 * 1920;
    roll.bars = {{0, 0}, {1920, 1}, {3840, 2}};
    roll.spans = {{1920, 2880, 0}, {2880, 3840, 1}};
    roll.notes = {{1920, 2400, 60, 0, NoteRole::ChordTone},
                  {2880, 2890, 64, 1, NoteRole::Outside}};
    const RollLayout layout = LayOutRoll(roll, {160, 36, 286});
    EXPECT_EQ(layout.width, 480);
    EXPECT_EQ(layout.height, 286);
    // Notes 60 to 64 with two rows either side, widened to 25 rows: 50 to 74, 10 pixels each.
    EXPECT_EQ(layout.lowNote, 50);
    EXPECT_EQ(layout.highNote, 74);
    ASSERT_EQ(layout.notes.size(), 2u);
    const RollBox c = layout.notes[0].box;
    EXPECT_EQ((std::array{c.x, c.y, c.width, c.height}), (std::array{160, 176, 40, 10}));
    EXPECT_EQ(layout.notes[0].role, NoteRole::ChordTone);
    const RollBox e = layout.notes[1].box;  // a short note keeps a visible width
    EXPECT_EQ((std::array{e.x, e.y, e.width, e.height}), (std::array{240, 136, 3, 10}));
    ASSERT_EQ(layout.columns.size(), 2u);
    const LaidSlot& second = layout.columns[1];
    EXPECT_EQ((std::array{second.column.x, second.column.width, second.column.height}),
              (std::array{240, 80, 286}));
    EXPECT_EQ((std::array{second.name.y, second.name.height}), (std::array{0, 36}));
    ASSERT_EQ(layout.bars.size(), 3u);
    EXPECT_EQ(layout.bars[2].x, 320);
    EXPECT_EQ(layout.bars[2].measure, 2);
    // The Cs' rows: 60 and 72.
    ASSERT_EQ(layout.octaves.size(), 2u);
    EXPECT_EQ(layout.octaves[0].note, 60);
    EXPECT_EQ(layout.octaves[0].y, 176);
}

}  // namespace
