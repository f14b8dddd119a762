#include "harmony/chord_code.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct Reading {
    std::string_view code;
    bool recognised;
    RelatedKey related;
    int length;
    char degree;
    bool seventh;
    char inversion;
};

TEST(ReadChordCode, ReadsPrefixDegreeSeventhAndInversionByPosition) {
    using enum RelatedKey;
    const Reading cases[] = {
        {"O57/1", true, O, 1, '5', true, '1'},
        {"O1/0", true, O, 1, '1', false, '0'},
        {"DR77/3", true, DR, 2, '7', true, '3'},
        // Two-letter prefixes are tried before D and S.
        {"DR5/0", true, DR, 2, '5', false, '0'},
        {"D5/0", true, D, 1, '5', false, '0'},
        {"SR27/3", true, SR, 2, '2', true, '3'},
        {"S4/2", true, S, 1, '4', false, '2'},
        {"R1/0", true, R, 1, '1', false, '0'},
        {"P4/2", true, P, 1, '4', false, '2'},
        // Degree 7 with and without the seventh marker.
        {"O77/1", true, O, 1, '7', true, '1'},
        {"O7/1", true, O, 1, '7', false, '1'},
        // The separator is not looked at.
        {"O5x1", true, O, 1, '5', false, '1'},
        // Missing pieces read as the terminator.
        {"O57", true, O, 1, '5', true, '\0'},
        {"O5", true, O, 1, '5', false, '\0'},
        {"S7", true, S, 1, '7', false, '\0'},
        {"DR", true, DR, 2, '\0', false, '\0'},
        // No recognised prefix: the positional reading starts at 0.
        {"0", false, O, 0, '0', false, '\0'},
        {"", false, O, 0, '\0', false, '\0'},
        {"X5/1", false, O, 0, 'X', false, '/'},
        {"o5/0", false, O, 0, 'o', false, '/'},
        // Anything after the inversion digit is ignored.
        {"O5/2junk", true, O, 1, '5', false, '2'},
    };
    for (const Reading& c : cases) {
        SCOPED_TRACE(std::string(c.code));
        const ChordCodeReading r = ReadChordCode(c.code);
        EXPECT_EQ(r.prefix.recognised, c.recognised);
        if (c.recognised) {
            EXPECT_EQ(r.prefix.related, c.related);
        }
        EXPECT_EQ(r.prefix.length, c.length);
        EXPECT_EQ(r.degree, c.degree);
        EXPECT_EQ(r.seventh, c.seventh);
        EXPECT_EQ(r.inversion, c.inversion);
    }
}

TEST(ReadChordCode, TheTextEndsAtItsFirstNul) {
    // A zero-terminated code ends at the NUL even when the view carries bytes after it.
    const std::string code("O5\0/1", 5);
    const ChordCodeReading r = ReadChordCode(code);
    EXPECT_EQ(r.degree, '5');
    EXPECT_EQ(r.inversion, '\0');
    EXPECT_FALSE(ReadPrefix(std::string_view("\0O", 2)).recognised);
}

// The dialog's reading differs from the positional one only where the degree is not 1-7: the
// position then stays on that character, which is skipped as the separator.
TEST(ReadChordCodeChoices, TheDegreeCountsOnlyFrom1To7) {
    struct Choices {
        std::string_view code;
        int degree;
        bool seventh;
        int inversion;
    };
    const Choices cases[] = {
        {"DR57/1", 5, true, 1}, {"O1/0", 1, false, 0}, {"S4x3", 4, false, 3},
        {"O77/3", 7, true, 3},  {"O9/1", 0, false, -1}, {"O91", 0, false, 1},
        {"O8/", 0, false, -1},  {"O5/", 5, false, -1}, {"O5/4", 5, false, -1},
        {"O57", 5, true, -1},   {"X5/2", 0, false, -1}, {"", 0, false, -1},
    };
    for (const Choices& c : cases) {
        SCOPED_TRACE(std::string(c.code));
        const ChordCodeChoices r = ReadChordCodeChoices(c.code);
        EXPECT_EQ(r.degree, c.degree);
        EXPECT_EQ(r.seventh, c.seventh);
        EXPECT_EQ(r.inversion, c.inversion);
    }
    EXPECT_EQ(ReadChordCodeChoices(std::string("O5\0/1", 5)).inversion, -1);
}

}  // namespace
