/*
 * Opens theme files from a scratch folder and checks the engine's document and theme name
 * afterwards. A full file replaces both, a short one leaves the fields it lacks empty, and a
 * failed open alters neither. Each test starts from a fresh rig holding the document defaults.
 */
#include "playback/open_theme.h"

#include <gtest/gtest.h>

#include <string>

#include "playback/engine.h"
#include "playback/manual_timer.h"
#include "themefile/sample_theme.h"
#include "themefile/scratch_folder.h"
#include "themefile/theme_file.h"

namespace {

struct OpenRig {
    // Declared before the engine, which is constructed from it: members initialize in declaration
    // order.
    ManualTimer timer;
    Engine engine{timer};
    OpenRig() {
        SetDocumentDefaults(engine.doc);
        engine.doc.arpeggio.set("0");
    }
};

TEST(OpenTheme, FileBecomesTheDocumentAndItsTitleTheThemeName) {
    ScratchFolder folder;
    const std::string path = folder / "Canon in D.txt";
    WriteBytes(path, kSampleThemeText);
    OpenRig rig;
    // A different name beforehand, so that a title left unchanged fails the checks below.
    ThemeNameFromTitle("Earlier.txt", rig.engine.themeName);

    ASSERT_TRUE(OpenThemeFile(rig.engine, path));
    ExpectSameFields(rig.engine.doc, SampleTheme());
    EXPECT_EQ(rig.engine.themeName.view(), "Canon in D");
    EXPECT_EQ(rig.engine.doc.themeName, rig.engine.themeName.c_str());
}

TEST(OpenTheme, ShortFileEmptiesTheFieldsItLacks) {
    ScratchFolder folder;
    // The upper-case extension must be cut from the title too, leaving "short".
    const std::string path = folder / "short.TXT";
    // Values go by position: the first is the key, the third the BPM.
    WriteBytes(path, "5 3 60");
    OpenRig rig;
    ASSERT_TRUE(OpenThemeFile(rig.engine, path));
    EXPECT_EQ(rig.engine.doc.key.view(), "5");
    EXPECT_EQ(rig.engine.doc.bpm.view(), "60");
    EXPECT_EQ(rig.engine.doc.bassProgram.view(), "");  // the default "1" is gone
    EXPECT_EQ(rig.engine.doc.bassVelocity.view(), "");
    EXPECT_EQ(rig.engine.themeName.view(), "short");
}

TEST(OpenTheme, UnopenablePathChangesNothing) {
    ScratchFolder folder;
    OpenRig rig;
    ThemeNameFromTitle("Kept.txt", rig.engine.themeName);
    rig.engine.doc.themeName = rig.engine.themeName.c_str();
    const std::string before = ThemeFileText(rig.engine.doc);

    // The second path exists but is a folder.
    for (const std::string& path : {folder / "missing.txt", folder.path().string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(OpenThemeFile(rig.engine, path));
        EXPECT_EQ(ThemeFileText(rig.engine.doc), before);
        EXPECT_EQ(rig.engine.themeName.view(), "Kept");
        EXPECT_EQ(rig.engine.doc.themeName, rig.engine.themeName.c_str());
    }
}

}  // namespace
