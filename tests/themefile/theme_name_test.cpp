/*
 * Checks how a file title becomes a theme name: the text before the first ".txt", cut to at most
 * 99 bytes without splitting a UTF-8 character. The tables reuse one ThemeName for all their rows,
 * so text left over from an earlier row would show up as a wrong name.
 */
#include <gtest/gtest.h>

#include <string>

#include "themefile/theme_file.h"

namespace {

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(ThemeName, EndsAtTheFirstTxt) {
    struct Case {
        std::string title;
        std::string name;
    };
    // An exact ".txt" is looked for in the whole title before other spellings count: "x.TXT.txt"
    // keeps "x.TXT", while "Waltz.tXt.bak" has no exact match and ends at ".tXt".
    const Case cases[] = {
        {"Ballad.txt", "Ballad"},
        {"a.txt.txt", "a"},
        {"my.txt-copy.txt", "my"},
        {"x.TXT.txt", "x.TXT"},  // an exact ".txt" wins over an earlier one in capitals
        {"THEME.TXT", "THEME"},
        {"Waltz.Txt", "Waltz"},
        {"Waltz.tXt.bak", "Waltz"},
        {"notes", "notes"},
        {"no extension.text", "no extension.text"},
        {".txt", ""},
        {"", ""},
        {"I-V-vi-IV in C major.txt", "I-V-vi-IV in C major"},
        {"\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x9E.txt", "\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x9E"},
    };
    ThemeName name;
    for (const Case& c : cases) {
        ThemeNameFromTitle(c.title, name);
        EXPECT_EQ(name.view(), c.name) << c.title;
    }
}

TEST(ThemeName, LongNamesStopAt99BytesOnACharacterBoundary) {
    const std::string kana = "\xE3\x81\x82";      // 3 bytes
    const std::string face = "\xF0\x9F\x98\x80";  // 4 bytes
    const std::string accent = "\xC3\xA9";        // 2 bytes
    struct Case {
        std::string title;
        std::string name;
    };
    // The ranges beside the rows are zero-based offsets of the first character that no longer
    // fits, as the name keeps offsets 0 to 98. After one "a", the 33rd kana lies at 97-99, so 32
    // remain and the name has 97 bytes.
    const Case cases[] = {
        {Repeat("a", 150), Repeat("a", 99)},
        {Repeat("a", 150) + ".txt", Repeat("a", 99)},
        {Repeat(kana, 50) + ".txt", Repeat(kana, 33)},  // byte 99 starts a character
        {Repeat("a", 1) + Repeat(kana, 50) + ".txt", Repeat("a", 1) + Repeat(kana, 32)},  // 97-99
        {Repeat("ab", 1) + Repeat(kana, 50), Repeat("ab", 1) + Repeat(kana, 32)},         // 98-100
        {Repeat("a", 1) + Repeat(face, 40), Repeat("a", 1) + Repeat(face, 24)},           // 97-100
        {Repeat("a", 1) + Repeat(accent, 75), Repeat("a", 1) + Repeat(accent, 49)},       // 99-100
        {Repeat("\x80", 150), Repeat("\x80", 99)},  // not UTF-8: the byte limit alone
    };
    ThemeName name;
    for (const Case& c : cases) {
        ThemeNameFromTitle(c.title, name);
        EXPECT_EQ(name.view(), c.name) << c.title;
        EXPECT_LE(name.view().size(), 99u);
    }
}

TEST(ThemeName, ANewNameClearsTheWholeBuffer) {
    ThemeName name;
    ThemeNameFromTitle(Repeat("z", 120), name);
    ThemeNameFromTitle("ab.txt", name);
    EXPECT_EQ(name.view(), "ab");
    // The view ends at the first NUL and would hide old "z" bytes behind it, so the buffer is
    // checked directly.
    for (std::size_t i = 2; i < ThemeName::capacity; ++i) ASSERT_EQ(name.bytes[i], '\0') << i;
}

}  // namespace
