#include "rules/cell_tooltips.h"

#include <gtest/gtest.h>

#include <string>

#include "harmony/pitch_frame.h"

namespace {

struct TooltipRig {
    TooltipRig() {
        SetDocumentDefaults(doc);
        for (int p = 0; p < kSlotCount; ++p) SlotText(doc, p).set("0");
    }
    ThemeDocument doc;
    PitchFrame frame;
    ResolvedSlot resolved[kSlotCount] = {};
    CellTooltips tips;
};

// Every related key under the name its radio button carries in the chord dialog.
TEST(CellTooltips, ChordCellNamesTheRelatedKey) {
    const char* const codes[] = {"O1/0", "D1/0", "S1/0", "R1/0", "DR1/0", "SR1/0", "P1/0"};
    const char* const names[] = {"主調 I",       "属調 I",         "下属調 I", "平行調 I",
                                 "属調平行調 I", "下属調平行調 I", "同主調 I"};
    TooltipRig rig;
    for (int p = 0; p < 7; ++p) SlotText(rig.doc, p).set(codes[p]);
    BuildCellTooltips(rig.doc, rig.frame, rig.resolved, rig.tips);
    for (int p = 0; p < 7; ++p) {
        SCOPED_TRACE(codes[p]);
        EXPECT_EQ(rig.tips.chord[p].substr(0, rig.tips.chord[p].find('\n')), names[p]);
    }
    EXPECT_EQ(rig.tips.chord[7], "");  // an empty slot has no tooltip
}

// F# major at range note 60, though the engine's frame is still that of range 69 (a theme opened
// since the last Play): the tooltip shows what the next Play sounds.
TEST(CellTooltips, ChordCellShowsNameAndSpelledNotesOfTheNextPlay) {
    TooltipRig rig;
    rig.doc.key.set("6");
    rig.doc.rangeNote.set("60");
    SlotText(rig.doc, 1).set("O57/1");
    SlotText(rig.doc, 3).set("D57/1");
    SetPitchFrame(rig.frame, 69);
    BuildCellTooltips(rig.doc, rig.frame, rig.resolved, rig.tips);
    EXPECT_EQ(rig.tips.chord[1], "主調 V7/1\nC♯7/E♯\nE♯3 C♯4 E♯4 G♯4 B4");
    EXPECT_EQ(rig.tips.chord[3], "属調 V7/1\nG♯7/B♯\nB♯3 G♯4 B♯4 D♯4 F♯4");

    // The naming chosen in the menu changes the second line only; the names are the default.
    struct NamingCase {
        ChordNaming naming;
        const char* first;
        const char* third;
    };
    const NamingCase cases[] = {
        {ChordNaming::Names, "C♯7/E♯", "G♯7/B♯"},
        {ChordNaming::Numerals, "V65", "V65/V"},
        {ChordNaming::Bb, "D♯7/F♯♯ (B♭管)", "A♯7/C♯♯ (B♭管)"},
        {ChordNaming::Eb, "A♯7/C♯♯ (E♭管)", "E♯7/G♯♯ (E♭管)"},
        {ChordNaming::F, "G♯7/B♯ (F管)", "D♯7/F♯♯ (F管)"},
    };
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.naming));
        BuildCellTooltips(rig.doc, rig.frame, rig.resolved, rig.tips, c.naming);
        EXPECT_EQ(rig.tips.chord[1], std::string("主調 V7/1\n") + c.first + "\nE♯3 C♯4 E♯4 G♯4 B4");
        EXPECT_EQ(rig.tips.chord[3],
                  std::string("属調 V7/1\n") + c.third + "\nB♯3 G♯4 B♯4 D♯4 F♯4");
    }
}

TEST(CellTooltips, ProgramAndVelocityCells) {
    struct ProgramCase {
        const char* program;
        const char* tooltip;
    };
    const ProgramCase cases[] = {
        {"34", "034 - Electric Bass (Finger)"},
        {"1", "001 - Acoustic Piano"},
        {"128", "128 - Gunshot"},
        {"0", "000"},  // no instrument of the list: the number alone
        {"129", "129"},
    };
    TooltipRig rig;
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.program);
        rig.doc.bassProgram.set(c.program);
        rig.doc.trebleProgram.set("1");
        BuildCellTooltips(rig.doc, rig.frame, rig.resolved, rig.tips);
        EXPECT_EQ(rig.tips.bassProgram, c.tooltip);
        EXPECT_EQ(rig.tips.trebleProgram, "001 - Acoustic Piano");
    }
    EXPECT_EQ(rig.tips.trebleVelocity, "高音部の音量");
    EXPECT_EQ(rig.tips.bassVelocity, "低音部の音量");
}

}  // namespace
