// --chart: the chord chart as a one-page PDF, rendered by poppler's pdftoppm and read by
// pdftotext as a viewer would show it; --transpose writes the names for the instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "export/export_program.h"

namespace {

using export_test::Lines;
using export_test::ReadBytes;
using export_test::RunExport;
using export_test::RunProgram;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;

// Pixels run row by row from the top, so pixel (x, y) is at y * width + x. A width of 0 means no
// image was read.
struct Gray {
    int width = 0;
    int height = 0;
    std::string pixels;  // one byte a pixel, 0 black
};

// A binary PGM as pdftoppm -gray writes it.
Gray ReadPgm(const std::string& path) {
    const std::string b = ReadBytes(path);
    Gray g;
    std::size_t at = 0;
    std::vector<int> fields;
    std::string magic;
    // Reads the header word by word: the magic first, then width, height and the largest gray
    // value. "P5 331 468 255" gives the magic P5 and fields {331, 468, 255}.
    while (fields.size() < 3 && at < b.size()) {
        while (at < b.size() && std::isspace(static_cast<unsigned char>(b[at]))) ++at;
        std::size_t end = at;
        while (end < b.size() && !std::isspace(static_cast<unsigned char>(b[end]))) ++end;
        const std::string word = b.substr(at, end - at);
        if (magic.empty()) {
            magic = word;
        } else {
            fields.push_back(std::stoi(word));
        }
        at = end;
    }
    // The width stays 0 here, and the test asserts on that before Ink divides by it.
    if (magic != "P5" || fields.size() < 3) return g;
    g.width = fields[0];
    g.height = fields[1];
    // After the last number `at` rests on the one whitespace byte that ends the header. Skip just
    // that byte: pixel values such as 10 or 32 are whitespace too, and skipping more would shift
    // the image.
    g.pixels = b.substr(at + 1);
    return g;
}

// The share of dark pixels in rows [from, to) of the page, as fractions of its height.
double Ink(const Gray& g, double from, double to) {
    // Fractions are cut down to whole rows: on a page 468 rows high, 0.03 to 0.08 is rows 14 to
    // 36.
    const int first = static_cast<int>(from * g.height);
    const int last = static_cast<int>(to * g.height);
    long dark = 0;
    // Without the cast, a signed char would make light pixels of 128 and above negative, and they
    // would count as dark.
    for (int y = first; y < last; ++y)
        for (int x = 0; x < g.width; ++x) dark += static_cast<unsigned char>(g.pixels[y * g.width + x]) < 128;
    // Needs a width above 0 and a band at least one row high, or this is 0 / 0. With no dark pixel
    // the result is exactly 0, so the test may compare it with 0.0.
    return static_cast<double>(dark) / (static_cast<double>(g.width) * (last - first));
}

TEST(ExportChart, OnePageWithTheTitleKeyAndEachMeasuresChordsAndCodes) {
    ScratchFolder folder;
    Theme theme;
    theme.slots = {"O1/0", "O57/1", "O6/0", "O4/0", "O27/0", "O57/0", "O1/0", "0",
                   "O1/0", "D57/0", "O57/0", "O6/0", "P4/0", "O4/2", "O57/3", "O1/0"};
    const std::string themePath = WriteTheme(folder, "Chart Song.txt", theme);
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> present;  // words pdftotext finds
        std::vector<std::string> absent;
    };
    // Names move with the instrument while codes stay: for Bb, a whole tone up, C major becomes D
    // major and G7/B becomes A7/C♯, yet slot 1 still reads O57/1. The absent words show that the
    // concert name is replaced, not printed beside the new one, and that no instrument is named
    // without --transpose.
    const Case cases[] = {
        {{"--block"}, {"Chart Song", "ハ長調", "4 / 4", "BPM 120", "G7/B", "O57/1", "D7", "Fm"},
         {"管"}},
        {{"--block", "--transpose", "Bb"}, {"ニ長調", "B♭管", "A7/C♯", "O57/1", "E7", "Gm"},
         {"G7/B"}},
        {{"--arpeggio", "--transpose", "F"}, {"ト長調", "F管", "D7/F♯", "16"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        const std::string pdf = folder / "chart.pdf";
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--chart", themePath, pdf});
        const auto run = RunExport(args);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");

        const auto info = RunProgram("/usr/bin/pdfinfo", {pdf});
        ASSERT_EQ(info.status, 0) << "pdfinfo (poppler-utils): " << info.err;
        // Whole lines are compared, since a search for the text alone would also accept 10 pages
        // or more.
        const std::vector<std::string> fields = Lines(info.out);
        EXPECT_NE(std::find(fields.begin(), fields.end(), "Pages:           1"), fields.end())
            << info.out;
        EXPECT_NE(info.out.find("pts (A4)"), std::string::npos) << info.out;

        const auto text = RunProgram("/usr/bin/pdftotext", {"-layout", pdf, "-"});
        ASSERT_EQ(text.status, 0) << text.err;
        for (const std::string& word : c.present)
            EXPECT_NE(text.out.find(word), std::string::npos) << word << " in\n" << text.out;
        for (const std::string& word : c.absent)
            EXPECT_EQ(text.out.find(word), std::string::npos) << word << " in\n" << text.out;

        // Rendered: ink in the title, and in the measures below it; the foot of the page blank.
        ASSERT_EQ(RunProgram("/usr/bin/pdftoppm", {"-gray", "-r", "40", "-singlefile", pdf,
                                                  folder / "page"})
                      .status,
                  0);
        // With -singlefile pdftoppm adds no page number to the name, so the image is page.pgm.
        const Gray page = ReadPgm(folder / "page.pgm");
        ASSERT_GT(page.width, 0);
        // A4 is about 1.414 times as high as wide; the tolerance covers the rounding to whole
        // pixels at 40 dpi, roughly 331 by 468.
        EXPECT_NEAR(static_cast<double>(page.height) / page.width, 841.89 / 595.276, 0.01);
        EXPECT_GT(Ink(page, 0.03, 0.08), 0.002) << "no title";
        EXPECT_GT(Ink(page, 0.12, 0.30), 0.01) << "no measures";
        EXPECT_EQ(Ink(page, 0.90, 1.0), 0.0) << "ink at the foot of the page";
    }
}

TEST(ExportChart, TransposeAddsTheNameForTheInstrumentToTheChordLines) {
    ScratchFolder folder;
    Theme theme;
    theme.slots[1] = "O57/1";
    const std::string themePath = WriteTheme(folder, "t.txt", theme);
    const auto concert = Lines(RunExport({"--chords", themePath}).out);
    const auto eb = Lines(RunExport({"--transpose", "Eb", "--chords", themePath}).out);
    // One line per slot, asserted before eb[1] is read.
    ASSERT_EQ(eb.size(), 16u);
    // The last column starts with the bass: 59 is the B under the slash, then 67 71 62 65 are G,
    // B, D and F.
    EXPECT_EQ(concert[1], "1\tO57/1\tV7/1\tG7/B\t59 67 71 62 65");
    // A major sixth higher, as an alto saxophone reads it, after the concert line.
    EXPECT_EQ(eb[1], concert[1] + "\tE7/G#");
    // D is not among the instruments offered, and the message has to list those that are.
    const auto bad = RunExport({"--transpose", "D", "--chords", themePath});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("Bb, Eb or F"), std::string::npos) << bad.err;
    // Bb is a valid instrument, so what is refused here is --transpose together with a .mid
    // output.
    EXPECT_EQ(RunExport({"--transpose", "Bb", themePath, folder / "t.mid"}).status, 2);
}

}  // namespace
