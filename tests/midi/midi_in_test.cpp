// The pure parts of the MIDI input: reading a source's bytes, the held keys on channel 3, and
// which sequencer sources are joined.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/held_keys.h"
#include "midi/midi_in_parse.h"
#include "midi/seq_connect.h"

namespace {

using Bytes = std::vector<int>;
// The defaulted equality lets EXPECT_EQ compare whole lists, so a missing, extra, altered or
// reordered message fails its case.
struct Out {
    int status, data1, data2;
    bool operator==(const Out&) const = default;
};
using Outs = std::vector<Out>;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Out.
// The status prints in hex and the data in decimal, as the case tables write them; std::dec is
// needed because std::hex sticks to the stream.
void PrintTo(const Out& m, std::ostream* os) {
    *os << std::hex << "{0x" << m.status << ", " << std::dec << m.data1 << ", " << m.data2 << "}";
}

// One parser takes the whole list, since running status and half-read messages carry over from
// byte to byte; a new one per call keeps the cases independent. A message is taken only when
// MidiInFeed returns true: 0x95, 60, 90, 64, 80 gives one after 90 and another after 80.
Outs Parse(const Bytes& bytes) {
    MidiInParser parser;
    Outs outs;
    for (int b : bytes) {
        InputMessage m;
        if (MidiInFeed(parser, static_cast<std::uint8_t>(b), m)) {
            outs.push_back({m.status, m.data1, m.data2});
        }
    }
    return outs;
}

// Whatever channel the bytes name, the expected status ends in 2, which is channel 3 counted from
// one. A note off loses its release velocity: 0x8F, 60, 40 becomes 0x92, 60, 0.
TEST(MidiInParse, StreamsBecomeChannelThreeMessages) {
    struct Case {
        const char* what;
        Bytes bytes;
        Outs expected;
    };
    // Messages with a single data byte carry 0 as data2. In the last case 60, 100 have no status
    // to belong to, 0xB0 discards the unfinished 0x90, 60, and 0xA0, 60, 50 is consumed without a
    // message.
    const Case cases[] = {
        {"note on any channel, note off as a zero-velocity note-on",
         {0x90, 60, 100, 0x8F, 60, 40},
         {{0x92, 60, 100}, {0x92, 60, 0}}},
        {"running status, velocity 0 as the release",
         {0x95, 60, 90, 64, 80, 60, 0, 64, 0},
         {{0x92, 60, 90}, {0x92, 64, 80}, {0x92, 60, 0}, {0x92, 64, 0}}},
        {"controllers, program change, channel pressure and pitch bend",
         {0xB0, 64, 127, 0xC9, 5, 6, 0xD1, 33, 0xE4, 0, 64, 0x7F, 0x7F},
         {{0xB2, 64, 127},
          {0xC2, 5, 0},
          {0xC2, 6, 0},
          {0xD2, 33, 0},
          {0xE2, 0, 64},
          {0xE2, 0x7F, 0x7F}}},
        {"real-time bytes inside a message and between running-status messages",
         {0x90, 0xF8, 60, 0xFE, 100, 0xF8, 62, 0xFA, 101},
         {{0x92, 60, 100}, {0x92, 62, 101}}},
        {"SysEx skipped whole, with a clock inside; running status ends with it",
         {0x90, 60, 100, 0xF0, 0x7E, 0xF8, 0x7F, 0x09, 0x01, 0xF7, 62, 100, 0x90, 64, 100},
         {{0x92, 60, 100}, {0x92, 64, 100}}},
        {"system common with data bytes (song position, MTC, song select)",
         {0xF2, 0x10, 0x20, 0xF1, 0x33, 0xF3, 4, 0x90, 60, 1},
         {{0x92, 60, 1}}},
        {"a SysEx cut short by a status byte", {0xF0, 1, 2, 0x80, 60, 0}, {{0x92, 60, 0}}},
        {"data before any status, a status cut short, polyphonic pressure",
         {60, 100, 0x90, 60, 0xB0, 7, 90, 0xA0, 60, 50, 0xC0, 3},
         {{0xB2, 7, 90}, {0xC2, 3, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.bytes), c.expected) << c.what;
}

// Takes the record by reference because asking for the releases also empties it: a second call
// gives an empty list.
Outs Releases(HeldKeys& keys) {
    InputMessage out[kMaxHeldReleases];
    const int n = HeldKeysReleases(keys, out);
    Outs outs;
    for (int i = 0; i < n; ++i) outs.push_back({out[i].status, out[i].data1, out[i].data2});
    return outs;
}

// Feeds bytes through the parser into a new record, so the cases can use running status: after
// 0x90, the pairs 72, 100 and 48, 90 are two strikes.
HeldKeys Play(const Bytes& bytes) {
    MidiInParser parser;
    HeldKeys keys;
    for (int b : bytes) {
        InputMessage m;
        if (MidiInFeed(parser, static_cast<std::uint8_t>(b), m)) HeldKeysApply(keys, m);
    }
    return keys;
}

TEST(HeldKeys, ReleasesExactlyWhatStillSounds) {
    struct Case {
        const char* what;
        Bytes bytes;
        Outs expected;
    };
    // A pedal counts as down at 64 already (67, 64 needs a release) and as up at 0. A key let go
    // under a pedal gets no note-off of its own, only the pedal's release.
    const Case cases[] = {
        {"released keys and a release without a strike leave nothing",
         {0x90, 60, 100, 0x80, 60, 0, 0x90, 61, 0, 0x80, 62, 0},
         {}},
        {"two keys down, one up",
         {0x90, 72, 100, 48, 90, 60, 80, 72, 0},
         {{0x92, 48, 0}, {0x92, 60, 0}}},
        {"keys released under the pedal still sound: the pedal goes up",
         {0xB0, 64, 100, 0x90, 60, 100, 60, 0, 0xB0, 66, 127},
         {{0xB2, 64, 0}, {0xB2, 66, 0}}},
        {"a pedal let go is not sent again", {0xB0, 64, 127, 64, 0, 67, 64}, {{0xB2, 67, 0}}},
        {"all notes off clears the keys but keeps the pedal",
         {0x90, 60, 100, 0xB0, 64, 127, 123, 0},
         {{0xB2, 64, 0}}},
        {"strikes on every channel land on the one record",
         {0x90, 1, 1, 0x93, 2, 1, 0x9F, 127, 1},
         {{0x92, 1, 0}, {0x92, 2, 0}, {0x92, 127, 0}}},
    };
    for (const Case& c : cases) {
        HeldKeys keys = Play(c.bytes);
        EXPECT_EQ(Releases(keys), c.expected) << c.what;
        EXPECT_EQ(Releases(keys), Outs{}) << c.what << ": released once only";
    }
    // The fullest record: three pedals and 128 keys, the keys as running status after the final
    // 0x90. That makes 131 releases, which ties kMaxHeldReleases, the size of the array in
    // Releases, to the real maximum.
    Bytes everything = {0xB0, 64, 127, 66, 127, 67, 127, 0x90};
    for (int note = 0; note < 128; ++note) everything.insert(everything.end(), {note, 100});
    HeldKeys keys = Play(everything);
    EXPECT_EQ(Releases(keys).size(), static_cast<std::size_t>(kMaxHeldReleases));
}

// The rule has constants of its own, while the ports below are built from ALSA's; the two must
// agree for those cases to mean anything.
TEST(SeqConnect, TheRuleUsesTheSequencerBits) {
    EXPECT_EQ(kSeqCapRead, unsigned{SND_SEQ_PORT_CAP_READ});
    EXPECT_EQ(kSeqCapSubsRead, unsigned{SND_SEQ_PORT_CAP_SUBS_READ});
    EXPECT_EQ(kSeqCapNoExport, unsigned{SND_SEQ_PORT_CAP_NO_EXPORT});
    EXPECT_EQ(kSeqSystemClient, SND_SEQ_CLIENT_SYSTEM);
}

TEST(SeqConnect, JoinsHardwareSourcesOnlyAndNeverOurOwnClient) {
    // A source needs both bits: port 24:0 can be read but not subscribed to, so it is left out.
    constexpr unsigned kSource = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    constexpr unsigned kSink = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    constexpr int kOwn = 129;
    // Our own two ports are marked as hardware and have the source bits, so neither of these is
    // what keeps them out.
    const std::vector<SeqPortInfo> ports = {
        {0, 1, kSource, true, "System", "Announce"},
        {14, 0, kSource | kSink, true, "Midi Through", "Midi Through Port-0"},
        {20, 0, kSource | kSink, true, "USB Keyboard", "USB Keyboard MIDI 1"},
        {20, 1, kSink, true, "USB Keyboard", "USB Keyboard MIDI 2"},  // its output only
        {24, 0, SND_SEQ_PORT_CAP_READ, true, "Interface", "no subscription"},
        {28, 0, kSource | SND_SEQ_PORT_CAP_NO_EXPORT, true, "Hidden", "private"},
        {128, 0, kSource, false, "Virtual Keyboard", "out"},  // software: the user's choice
        {kOwn, 0, kSource | kSink, true, "Sorvanta", "Sorvanta"},
        {kOwn, 1, kSource | kSink, true, "Sorvanta", "Sorvanta in"},
        {32, 0, kSource | kSink, true, "Piano", "Piano MIDI 1"},
    };
    EXPECT_EQ(SourcesToJoin(ports, kOwn), (std::vector<SeqAddress>{{20, 0}, {32, 0}}));
    // A keyboard that appears later is joined by the same rule; our own ports never are, even
    // when our client id is one another run had.
    EXPECT_TRUE(ShouldJoinSource({40, 0, kSource, true, "Keys", "Keys MIDI 1"}, kOwn));
    // Only our client id differs from the check above, so the refusal comes from the id and not
    // from the port's name.
    EXPECT_FALSE(ShouldJoinSource({40, 0, kSource, true, "Keys", "Keys MIDI 1"}, 40));
    EXPECT_EQ(SourcesToJoin({}, kOwn), std::vector<SeqAddress>{});
}

}  // namespace
