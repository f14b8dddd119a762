// Reading a Standard MIDI File back: running status, meta and system exclusive events, chunks of
// other kinds, tracks merged by time; files it cannot read.
#include "midi/smf_read.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Chunk(Bytes& file, const char* tag, const Bytes& body) {
    file.insert(file.end(), tag, tag + 4);
    const auto n = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(n >> shift));
    file.insert(file.end(), body.begin(), body.end());
}

Bytes Header(int tracks, int division) {
    Bytes file;
    Chunk(file, "MThd",
          {0, 1, 0, static_cast<std::uint8_t>(tracks), static_cast<std::uint8_t>(division >> 8),
           static_cast<std::uint8_t>(division & 0xFF)});
    return file;
}

TEST(SmfRead, TwoTracksOnOneTimeLine) {
    Bytes file = Header(2, 480);
    // Track 1: a tempo, a note struck and (running status) released 200 ticks later, a program
    // change (one data byte), a system exclusive message, a delta of two bytes (0x81 0x00 = 128).
    Chunk(file, "MTrk", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
                         0x00, 0x92, 60,   100,                     //
                         0x81, 0x48, 60,   0,                       // 200 ticks on, running status
                         0x00, 0xC2, 5,                             //
                         0x00, 0xF0, 0x02, 0x7E, 0xF7,              //
                         0x81, 0x00, 0x82, 62,   64,                // 128 ticks on: note-off
                         0x00, 0xFF, 0x2F, 0x00});
    Chunk(file, "XFIL", {1, 2, 3});  // a chunk of another kind
    Chunk(file, "MTrk", {0x83, 0x60, 0x90, 40, 90, 0x00, 0xFF, 0x2F, 0x00});  // 480 ticks
    SmfContents contents;
    std::string error;
    ASSERT_TRUE(ReadSmf(file, contents, error)) << error;
    EXPECT_EQ(contents.ticksPerQuarter, 480);
    EXPECT_EQ(contents.lastTick, 480);
    const std::vector<std::vector<int>> expected = {{0, 0x92, 60, 100},
                                                    {200, 0x92, 60, 0},
                                                    {200, 0xC2, 5, 0},
                                                    {328, 0x82, 62, 64},
                                                    {480, 0x90, 40, 90}};
    ASSERT_EQ(contents.messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const SmfMessage& m = contents.messages[i];
        EXPECT_EQ((std::vector<int>{static_cast<int>(m.tick), m.status, m.data1, m.data2}),
                  expected[i])
            << i;
    }
}

TEST(SmfRead, FilesItCannotReadSayWhy) {
    Bytes smpte = Header(1, 0xE728);  // 25 frames of 40 ticks
    Chunk(smpte, "MTrk", {0x00, 0xFF, 0x2F, 0x00});
    Bytes cut = Header(1, 480);
    Chunk(cut, "MTrk", {0x00, 0x90, 60});  // ends inside the note-on
    Bytes noStatus = Header(1, 480);
    Chunk(noStatus, "MTrk", {0x00, 60, 100});  // data before any status
    Bytes shortChunk = Header(1, 480);
    shortChunk.insert(shortChunk.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00});
    for (const Bytes& bytes : {Bytes{'M', 'T', 'h'}, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6}, smpte,
                               cut, noStatus, shortChunk}) {
        SmfContents contents;
        std::string error;
        EXPECT_FALSE(ReadSmf(bytes, contents, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
