#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "themefile/sample_theme.h"
#include "themefile/scratch_folder.h"
#include "themefile/theme_file.h"

namespace {

// The sample theme's 25 tokens, joined by `separator`.
std::string SampleTokensJoinedBy(const std::string& separator) {
    std::string text = kSampleThemeText;
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find("\r\n", at);
        out += text.substr(at, end - at);
        if (end == std::string::npos) return out;
        out += separator;
        at = end + 2;
    }
}

// Every field ends within its capacity and holds nothing but zeros after its text.
void ExpectEveryFieldClean(const ThemeDocument& doc) {
    for (int k = 0; k < kDocumentFieldCount; ++k)
        EXPECT_TRUE(FieldIsClean(doc, k)) << FieldAt(const_cast<ThemeDocument&>(doc), k).name;
}

TEST(ThemeFileRead, AnyRunOfWhiteSpaceSeparatesTokens) {
    const std::string variants[] = {
        kSampleThemeText,                              // as written
        SampleTokensJoinedBy(" "),                     // one line, single spaces
        SampleTokensJoinedBy("\t"),                    // tabs
        SampleTokensJoinedBy("\n"),                    // LF only
        SampleTokensJoinedBy("\t\n"),                  // tabs and LF
        SampleTokensJoinedBy(" \v\f\r\r\n  "),         // every kind of white space in one run
        "\r\n\t " + kSampleThemeText + "\r\n\r\n",     // white space before and after
        kSampleThemeText + " 26th 27th\r\nmore text",  // a 26th token and anything after it
    };
    for (const std::string& text : variants) {
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectSameFields(ReadThemeText(text), SampleTheme());
    }
}

TEST(ThemeFileRead, MissingTokensLeaveEmptyFields) {
    const ThemeDocument none = ReadThemeText("");
    ExpectSameFields(none, ThemeDocument{});
    ExpectEveryFieldClean(none);

    const ThemeDocument one = ReadThemeText("7");
    EXPECT_EQ(one.key.view(), "7");
    EXPECT_EQ(one.meter.view(), "");
    EXPECT_EQ(one.bassVelocity.view(), "");

    // 24 tokens: everything but the bass velocity.
    const ThemeDocument most =
        ReadThemeText(kSampleThemeText.substr(0, kSampleThemeText.rfind("\r\n")));
    EXPECT_EQ(most.secondHalves[7].view(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
    EXPECT_EQ(most.rangeNote.view(), "67");
    EXPECT_EQ(most.trebleVelocity.view(), "123456789");
    EXPECT_EQ(most.bassVelocity.view(), "");

    ExpectSameFields(ReadThemeText(std::string(5000, '\r')), ThemeDocument{});  // only CR bytes
}

TEST(ThemeFileRead, OverlongTokensAreCutAndTheirRestDropped) {
    const std::string key35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36 bytes
    std::string text = key35 + " 5";
    for (int k = 2; k < 23; ++k) {
        text += ' ';
        text += std::to_string(k);
    }
    text += " 1234567890123 987654321X 100";  // 13 and 10 bytes for the two velocities
    const ThemeDocument doc = ReadThemeText(text);
    EXPECT_EQ(doc.key.view(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
    EXPECT_EQ(doc.meter.view(), "5");  // not "3456789"
    EXPECT_EQ(doc.bpm.view(), "2");
    EXPECT_EQ(doc.rangeNote.view(), "22");
    EXPECT_EQ(doc.trebleVelocity.view(), "123456789");
    EXPECT_EQ(doc.bassVelocity.view(), "987654321");
    ExpectEveryFieldClean(doc);
}

TEST(ThemeFileRead, NulEndsTheFieldButNotTheToken) {
    using namespace std::string_literals;
    const ThemeDocument doc = ReadThemeText("12\0ab 8\r\n\0zz 90 \0 1"s);
    EXPECT_EQ(doc.key.view(), "12");
    EXPECT_EQ(doc.meter.view(), "8");  // "ab" stayed part of the first token
    EXPECT_EQ(doc.bpm.view(), "");     // a token that starts with NUL still counts
    EXPECT_EQ(doc.bassProgram.view(), "90");
    EXPECT_EQ(doc.trebleProgram.view(), "");
    EXPECT_EQ(doc.arpeggio.view(), "1");
    ExpectEveryFieldClean(doc);
}

TEST(ThemeFileRead, BytesOutsideAsciiAreTokenText) {
    // 0x85 and 0xA0 are white space in some locales and encodings, never in a theme file.
    const ThemeDocument doc = ReadThemeText(
        "a\xA0"
        "b c\x85"
        "d \xFF");
    EXPECT_EQ(doc.key.view(),
              "a\xA0"
              "b");
    EXPECT_EQ(doc.meter.view(),
              "c\x85"
              "d");
    EXPECT_EQ(doc.bpm.view(), "\xFF");
}

// Deterministic bytes of every value, including NUL and white space.
std::string Garbage(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    return bytes;
}

TEST(ThemeFileRead, BinaryGarbageGivesTerminatedFieldsFromTextAndFileAlike) {
    ScratchFolder folder;
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::string bytes = Garbage(3 * 1024 * 1024, seed);
        const ThemeDocument fromText = ReadThemeText(bytes);
        ExpectEveryFieldClean(fromText);

        const std::string path = folder / "garbage.bin";
        WriteBytes(path, bytes);
        ThemeDocument fromFile;
        ASSERT_TRUE(ReadThemeFile(path, fromFile));
        ExpectSameFields(fromFile, fromText);
        EXPECT_EQ(ThemeFileText(fromFile), ThemeFileText(fromText));
    }
}

// The file is read in pieces: tokens that straddle a piece boundary, and a first token far longer
// than a piece, read as from one buffer.
TEST(ThemeFileRead, FileReadInPiecesMatchesTheWholeText) {
    ScratchFolder folder;
    const std::string path = folder / "theme.txt";
    for (std::size_t padding : {4093u, 4095u, 16381u, 16382u, 16383u, 16384u, 16385u, 65535u}) {
        SCOPED_TRACE(padding);
        WriteBytes(path, std::string(padding, ' ') + kSampleThemeText);
        ThemeDocument doc;
        ASSERT_TRUE(ReadThemeFile(path, doc));
        ExpectSameFields(doc, SampleTheme());
    }

    // A first token that fills the readable first MiB up to the last byte of the theme.
    WriteBytes(path, std::string(kThemeReadLimit - 1 - kSampleThemeText.size(), 'x') + " " +
                         kSampleThemeText);
    ThemeDocument doc;
    ASSERT_TRUE(ReadThemeFile(path, doc));
    EXPECT_EQ(doc.key.view(), std::string(29, 'x'));
    EXPECT_EQ(doc.meter.view(), "13");
    EXPECT_EQ(doc.bassVelocity.view(), "123456789");
}

// Only the first MiB counts: a token that the limit cuts ends there, and what lies beyond is as
// if the file ended. From a file and from bytes in memory alike.
TEST(ThemeFileRead, ReadingEndsAfterTheFirstMebibyte) {
    ScratchFolder folder;
    const std::string path = folder / "long.txt";
    const std::string theme = kSampleThemeText;
    const std::size_t lastLine = theme.rfind('\n') + 1;  // where the bass velocity starts
    struct Case {
        const char* what;
        std::size_t padding;       // white space before the theme
        std::string bassVelocity;  // as read
        std::string trebleVelocity;
    };
    const Case cases[] = {
        {"ends on the limit", kThemeReadLimit - theme.size(), "100", "123456789"},
        {"last token cut after 2 bytes", kThemeReadLimit - lastLine - 2, "10", "123456789"},
        {"last token beyond", kThemeReadLimit - lastLine, "", "123456789"},
        {"all beyond", kThemeReadLimit, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = std::string(c.padding, '\n') + theme + " 99 more tokens";
        for (const ThemeDocument& doc : {ReadThemeText(bytes), [&] {
                                             WriteBytes(path, bytes);
                                             ThemeDocument fromFile;
                                             EXPECT_TRUE(ReadThemeFile(path, fromFile));
                                             return fromFile;
                                         }()}) {
            EXPECT_EQ(doc.bassVelocity.view(), c.bassVelocity);
            EXPECT_EQ(doc.trebleVelocity.view(), c.trebleVelocity);
        }
    }
}

TEST(ThemeFileRead, WhatCannotBeReadAsAFileLeavesTheDocumentAlone) {
    ScratchFolder folder;
    for (const std::string& path : {folder / "missing.txt", folder.path().string(),
                                    std::string("/dev/zero"), std::string("")}) {
        SCOPED_TRACE(path);
        ThemeDocument doc = SampleTheme();
        EXPECT_FALSE(ReadThemeFile(path, doc));
        ExpectSameFields(doc, SampleTheme());
    }
}

}  // namespace
