// Where the open dialog starts on a first open, from a folder tree made for the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "rules/start_folder_rules.h"

namespace fs = std::filesystem;

class StartFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a writable array, and it
        // returns a pointer into that local array; root keeps its own copy.
        char pattern[] = "/tmp/sorvanta-start-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root + "/work");
        fs::create_directories(root + "/prefix/bin");
        fs::create_directories(root + "/home");
    }
    void TearDown() override { fs::remove_all(root); }

    std::string root;
};

TEST_F(StartFolderTest, PrefersThemeBesideTheCurrentFolderThenTheInstalledExamplesThenHome) {
    const std::string work = root + "/work", bin = root + "/prefix/bin", home = root + "/home";

    // The candidates are created from the least preferred to the most preferred, so every later
    // step has to win over a folder that still exists.
    EXPECT_EQ(OpenDialogStartFolder(work, bin, home), home);

    fs::create_directories(root + "/prefix/share/sorvanta/Theme");
    // The path is compared as text, with the ".." left in it, not in a resolved form.
    EXPECT_EQ(OpenDialogStartFolder(work, bin, home), bin + "/../share/sorvanta/Theme");

    fs::create_directories(work + "/Theme");
    EXPECT_EQ(OpenDialogStartFolder(work, bin, home), work + "/Theme");
}

TEST_F(StartFolderTest, AFileNamedThemeOrAMissingHomeFallsBackToTheCurrentFolder) {
    const std::string work = root + "/work";
    // Each earlier candidate drops out: Theme exists but is a plain file, the program folder is
    // empty and the home folder does not exist.
    FILE* file = fopen((work + "/Theme").c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    EXPECT_EQ(OpenDialogStartFolder(work, "", root + "/no-such-home"), work);
}
