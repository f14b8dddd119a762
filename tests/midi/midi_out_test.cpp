// The MIDI output service: what reaches the back ends, the fold into 0-127, and the reset.
#include "midi/midi_out.h"

#include <gtest/gtest.h>

#include "midi/recording_out.h"
#include "playback/playback_rig.h"

namespace {

struct Packed {
    int status, data1, data2;
    std::uint32_t expected;
};

TEST(ShortMessage, FoldsNotesByOctavesAndClampsTheOtherBytes) {
    const Packed cases[] = {
        {0x90, 60, 100, 0x643C90},  {0x90, 127, 127, 0x7F7F90},
        {0x90, 0, 0, 0x000090},     {0x90, 129, 100, 0x647590},  // 117: an octave down
        {0x90, 130, 100, 0x647690},                              // 118
        {0x90, 140, 100, 0x647490},                              // 116: two octaves down
        {0x91, -1, 100, 0x640B91},                               // 11: an octave up
        {0x91, -13, 100, 0x640B91},                              // 11: two octaves up
        {0x90, 60, 200, 0x7F3C90},                               // velocity clamped
        {0x90, 60, -5, 0x003C90},   {0xC0, 40, 0, 0x0028C0},
        {0xC1, 128, 99, 0x007FC1},  // program clamped, second byte always 0
        {0xC3, -1, 0, 0x0000C3},
    };
    for (const Packed& c : cases) {
        EXPECT_EQ(ShortMessage(c.status, c.data1, c.data2), c.expected)
            << std::hex << c.status << " " << std::dec << c.data1 << " " << c.data2;
    }
}

TEST(MidiOut, SendsOnlyNoteOnAndProgramChangeWithBytesInRange) {
    PlaybackRig rig;
    MidiOut& out = rig.engine.midi;
    SendNoteOn(out, 1, 60, 100);
    SendProgramChange(out, 2, 32);
    MidiOutShortMsg(out, 0x00403C80);  // note-off: never on the wire
    MidiOutShortMsg(out, 0x00400AB0);  // control change: neither
    MidiOutShortMsg(out, 0x00FF8290);  // packed by hand with bytes over 127: 130 folds, 255 clamps
    SendNoteOn(out, 4, 130, 0);
    EXPECT_EQ(rig.Take(),
              (Stream{{0x90, 60, 100}, {0xC1, 32, 0}, {0x90, 118, 127}, {0x93, 118, 0}}));
}

TEST(MidiOut, ResetReleasesEveryStrikeOnEveryChannelThenSilences) {
    PlaybackRig rig;
    MidiOut& out = rig.engine.midi;
    SendProgramChange(out, 1, 40);
    SendNoteOn(out, 1, 60, 100);
    SendNoteOn(out, 1, 60, 90);  // struck twice
    SendNoteOn(out, 1, 64, 100);
    SendNoteOn(out, 1, 64, 0);  // already released
    SendNoteOn(out, 1, 67, 0);  // a release of a key that never sounded still goes out
    SendNoteOn(out, 2, 36, 100);
    SendNoteOn(out, 16, 129, 50);  // tracked on the key it was sent as
    rig.Take();

    MidiOutReset(out);
    EXPECT_EQ(rig.Take(),
              (Stream{{0x90, 60, 0}, {0x90, 60, 0}, {0x91, 36, 0}, {0x9F, 117, 0}, kResetMark}));
    // Nothing is tracked any more; programs were not touched.
    MidiOutReset(out);
    EXPECT_EQ(rig.Take(), (Stream{kResetMark}));
    EXPECT_TRUE(rig.Sounding().empty());
}

TEST(MidiOut, AClosedOutputDoesNothing) {
    Recording recording;
    MidiOut out;
    SendNoteOn(out, 1, 60, 100);  // never opened
    MidiOutReset(out);
    MidiOutClose(out);

    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(nullptr);  // a back end that could not be made
    backends.push_back(MakeRecordingBackend(recording));
    MidiOutOpen(out, std::move(backends));
    SendNoteOn(out, 1, 60, 100);
    SendNoteOn(out, 2, 48, 100);
    SendNoteOn(out, 2, 48, 0);
    MidiOutClose(out);  // what still sounds is released on the way out
    SendNoteOn(out, 1, 62, 100);
    SendProgramChange(out, 1, 3);
    MidiOutReset(out);

    EXPECT_EQ(ToStream(recording.messages),
              (Stream{{0x90, 60, 100}, {0x91, 48, 100}, {0x91, 48, 0}, {0x90, 60, 0}}));
}

TEST(MidiOut, EveryBackendGetsTheSameStream) {
    Recording first;
    Recording second;
    MidiOut out;
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(MakeRecordingBackend(first));
    backends.push_back(MakeRecordingBackend(second));
    MidiOutOpen(out, std::move(backends));
    SendProgramChange(out, 1, 0);
    SendNoteOn(out, 1, 72, 64);
    MidiOutReset(out);
    MidiOutClose(out);
    const Stream expected{{0xC0, 0, 0}, {0x90, 72, 64}, {0x90, 72, 0}, kResetMark};
    EXPECT_EQ(ToStream(first.messages), expected);
    EXPECT_EQ(ToStream(second.messages), expected);
    EXPECT_LE(first.messages.front().timeNs, first.messages.back().timeNs);
}

}  // namespace
