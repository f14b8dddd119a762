// The example themes shipped in Theme/: each must open with all 25 fields, be written exactly as a
// save would write it, and hold only values the dialogs themselves can set.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_fields.h"
#include "themefile/scratch_folder.h"
#include "themefile/theme_file.h"

namespace {

// The folder comes from a compile-time source path, so the working directory does not matter.
// Directory order is unspecified, and sorting keeps failures in the same order from run to run.
// Subfolders are not searched, and the extension match is case-sensitive.
std::vector<std::filesystem::path> ExampleThemes() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SORVANTA_SOURCE_DIR "/Theme")) {
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Plain decimal without leading zeros ("%d" of a small non-negative number), within low-high.
bool IsInRange(const FieldText& text, int low, int high) {
    const std::string_view digits = text.view();
    // "0" passes, "" and "07" fail. At most six digits reach TextToInt, so the largest value is
    // 999999, which fits an int.
    if (digits.empty() || digits.size() > 6 || (digits[0] == '0' && digits.size() > 1))
        return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return TextToInt(text) >= low && TextToInt(text) <= high;
}
bool IsInRange(const VelocityText& text, int low, int high) {
    FieldText wide;
    wide.set(text.view());
    return IsInRange(wide, low, high);
}

// A code the chord dialog builds: "0", or prefix, degree 1-7, an optional "7", "/" and 0-3.
bool IsDialogChordCode(std::string_view code) {
    if (code == "0") return true;
    // The two-letter prefixes must come before "D" and "S", because the first match decides the
    // result. "DR77/3" leaves "77/3", drops the seventh marker to become "7/3", and passes. Tried
    // with "D" first, it would leave "R77/3" and be rejected.
    for (std::string_view prefix : {"DR", "SR", "O", "D", "S", "R", "P"}) {
        if (!code.starts_with(prefix)) continue;
        std::string rest(code.substr(prefix.size()));
        if (rest.size() == 4 && rest[1] == '7') rest.erase(1, 1);  // the seventh marker
        // The length test comes first, so the index reads after it stay inside the string.
        if (rest.size() != 3 || rest[0] < '1' || rest[0] > '7' || rest[1] != '/') return false;
        return rest[2] >= '0' && rest[2] <= '3';
    }
    return false;
}

// Counts semitones from C, so 1, 3, 6, 8 and 10 are the black keys: 67 % 12 is 7, a natural note.
bool IsNaturalNote(int note) {
    const int pitchClass = note % 12;
    return pitchClass != 1 && pitchClass != 3 && pitchClass != 6 && pitchClass != 8 &&
           pitchClass != 10;
}

TEST(ExampleThemes, ThereAreAtLeastEightWithPlainNames) {
    const auto files = ExampleThemes();
    // The other tests loop over the same list and would pass on an empty one; this count is what
    // notices that.
    EXPECT_GE(files.size(), 8u);
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) {
            return c >= 0x20 && c < 0x7F;
        })) << name;
    }
}

TEST(ExampleThemes, EachIsCanonicalAndComplete) {
    for (const auto& file : ExampleThemes()) {
        SCOPED_TRACE(file.filename().string());
        ThemeDocument doc;
        ASSERT_TRUE(ReadThemeFile(file.string(), doc));
        // The reader accepts any white space and ignores a 26th token, so only this byte
        // comparison catches LF line ends or trailing text.
        EXPECT_EQ(ReadBytes(file.string()), ThemeFileText(doc)) << "not as a save writes it";
        // Empty fields are written as empty lines, so a short file padded with line breaks could
        // still match above.
        for (int k = 0; k < kDocumentFieldCount; ++k)
            EXPECT_FALSE(FieldTextAt(doc, k).empty()) << "token " << k + 1;
    }
}

TEST(ExampleThemes, EachHoldsOnlyWhatTheDialogsCanSet) {
    for (const auto& file : ExampleThemes()) {
        SCOPED_TRACE(file.filename().string());
        ThemeDocument doc;
        ASSERT_TRUE(ReadThemeFile(file.string(), doc));
        EXPECT_TRUE(IsInRange(doc.key, 0, 23)) << doc.key.view();
        EXPECT_TRUE(IsInRange(doc.meter, 0, 9) && doc.meter.view() != "2") << doc.meter.view();
        EXPECT_TRUE(IsInRange(doc.bpm, 1, 500)) << doc.bpm.view();
        EXPECT_TRUE(IsInRange(doc.bassProgram, 1, 128)) << doc.bassProgram.view();
        EXPECT_TRUE(IsInRange(doc.trebleProgram, 1, 128)) << doc.trebleProgram.view();
        EXPECT_TRUE(doc.arpeggio.view() == "0" || doc.arpeggio.view() == "1")
            << doc.arpeggio.view();
        int chords = 0;
        for (int p = 0; p < kSlotCount; ++p) {
            const std::string_view code = SlotText(doc, p).view();
            EXPECT_TRUE(IsDialogChordCode(code)) << "slot " << p << ": " << code;
            chords += code != "0";
        }
        EXPECT_GE(chords, 4);
        EXPECT_NE(SlotText(doc, 0).view(), "0") << "the loop starts with a chord";
        // The range check runs first, so TextToInt sees only plain digits here.
        EXPECT_TRUE(IsInRange(doc.rangeNote, 12, 107) && IsNaturalNote(TextToInt(doc.rangeNote)))
            << doc.rangeNote.view();
        EXPECT_TRUE(IsInRange(doc.trebleVelocity, 1, 127)) << doc.trebleVelocity.view();
        EXPECT_TRUE(IsInRange(doc.bassVelocity, 1, 127)) << doc.bassVelocity.view();
    }
}

}  // namespace
