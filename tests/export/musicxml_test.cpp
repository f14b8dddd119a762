// --musicxml: the theme's lead sheet from the command line, in the mode the options choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export_program.h"
#include "playback/musicxml_reading.h"

namespace {

using export_test::ReadBytes;
using export_test::RunExport;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

TEST(ExportMusicXml, WritesTheThemesMeasuresInTheChosenMode) {
    ScratchFolder folder;
    Theme theme;
    // All sixteen slots are filled. In 4/4 a block slot lasts half a measure, so 16 slots make 8
    // measures, and the first holds two symbols, for O1/0 and O57/1. An arpeggio slot fills a
    // measure, which gives 16 measures with one symbol each.
    theme.slots = {"O1/0", "O57/1", "O6/0", "O4/0", "O1/0", "O5/0", "O6/0", "O4/0",
                   "O1/0", "O5/0", "O6/0", "O4/0", "O1/0", "O5/0", "O6/0", "O57/0"};
    // The title comes from the file name without its extension, and the ampersand makes sure that
    // it is escaped in the XML.
    const std::string themePath = WriteTheme(folder, "Evening & Morning.txt", theme);
    struct Case {
        const char* mode;
        std::size_t measures;
        std::size_t symbolsInMeasureOne;
    };
    for (const Case& c : {Case{"--block", 8, 2}, Case{"--arpeggio", 16, 1}}) {
        SCOPED_TRACE(c.mode);
        const std::string out = folder / "sheet.musicxml";
        const auto run = RunExport({c.mode, "--musicxml", themePath, out});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string xml = ReadBytes(out);
        EXPECT_EQ(musicxml_test::First(xml, "work-title"), "Evening &amp; Morning");
        const auto measures = musicxml_test::Measures(xml);
        ASSERT_EQ(measures.size(), c.measures);
        std::size_t symbols = 0;
        for (const auto& item : measures[0]) symbols += item.harmony;
        EXPECT_EQ(symbols, c.symbolsInMeasureOne);
        EXPECT_EQ(measures[0][0].name, "C");
        // The sheet closes with a rest in both modes, although the last slot holds a chord.
        EXPECT_EQ(measures.back().back().name, "rest");
    }
    // The refusal must name the option, not just exit with 2.
    const auto bad = RunExport({"--musicxml", "--stems", themePath, folder / "x.musicxml"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--musicxml"), std::string::npos) << bad.err;
}

}  // namespace
