// The MIDI clock output with the hand-fired timer: 24 clocks a quarter note, each at its own due
// time between the ticks, Start before the first, the Song Position Pointer and Continue where
// Play starts elsewhere or the output comes on while playing, Stop at Stop; and with the output
// off not one byte more.
#include "playback/clock_out.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/meters.h"
#include "playback/control.h"
#include "playback/loop_range.h"
#include "playback/manual_timer.h"
#include "playback/playback_lock.h"
#include "theme_fixtures.h"

namespace {


struct Sent {
    std::int64_t dueNs;
    std::vector<int> bytes;
};

// A back end that keeps every message with its due time, the clock's among them, as the MIDI
// port gets them.
class PortCapture final : public MidiBackend {
  public:
    explicit PortCapture(std::vector<Sent>& sent) : sent_(sent) {}
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        SendAt(status, data1, data2, 0);
    }
    void SendAt(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                std::int64_t dueNs) override {
        sent_.push_back({dueNs, {status, data1, data2}});
    }
    void SendClock(const std::uint8_t* bytes, int size, std::int64_t dueNs) override {
        sent_.push_back({dueNs, std::vector<int>(bytes, bytes + size)});
    }

  private:
    std::vector<Sent>& sent_;
};

struct ClockRig {
    ManualTimer timer;
    Engine engine{timer};
    std::vector<Sent> sent;

    ClockRig() {
        SetSmallTheme(engine.doc);
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::make_unique<PortCapture>(sent));
        MidiOutOpen(engine.midi, std::move(backends));
    }
    ~ClockRig() {
        StopPlayback(engine);
        MidiOutClose(engine.midi);
    }
    // The system messages sent, in order.
    std::vector<Sent> System() const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.bytes[0] >= 0xF0) out.push_back(s);
        return out;
    }
    std::vector<std::int64_t> ClockTimes() const {
        std::vector<std::int64_t> out;
        for (const Sent& s : sent)
            if (s.bytes[0] == 0xF8) out.push_back(s.dueNs);
        return out;
    }
};

TEST(ClockOut, TwentyFourClocksAQuarterEachAtItsTimeInEveryMeterAndMode) {
    for (int meter = 0; meter < kMeterCount; ++meter) {
        for (const bool arpeggio : {false, true}) {
            SCOPED_TRACE(std::string(MeterAt(meter)->text) + (arpeggio ? " arpeggio" : " block"));
            ClockRig rig;
            rig.engine.doc.meter.set(std::to_string(meter).c_str());
            SetClockOut(rig.engine, true);
            StartPlayback(rig.engine, arpeggio);
            const std::int64_t firstNs = rig.timer.NextTickNs();
            const int ticks = arpeggio ? MeterAt(meter)->pattern->steps * 2 : 4;  // two measures
            for (int i = 0; i < ticks; ++i) rig.timer.Fire();
            const std::int64_t endNs = rig.timer.NextTickNs();
            rig.timer.AdvanceTo(endNs - 1);

            const Meter& m = *MeterAt(meter);
            const int eighths = m.beatsPerMeasure * m.eighthsPerBeat;
            const std::vector<std::int64_t> clocks = rig.ClockTimes();
            ASSERT_EQ(clocks.size(), static_cast<std::size_t>(2 * 12 * eighths));
            ASSERT_EQ(rig.System().front().bytes, std::vector<int>{0xFA});
            // Evenly over the ticks' own span, to the nanosecond's rounding.
            const double spacing = static_cast<double>(endNs - firstNs) / clocks.size();
            for (std::size_t k = 0; k < clocks.size(); ++k)
                EXPECT_NEAR(clocks[k], firstNs + k * spacing, 1.0) << "clock " << k;
            // The first clock comes with the first strike.
            EXPECT_EQ(clocks.front(), firstNs);
        }
    }
}

TEST(ClockOut, StartAtPlayStopAtStopAndThePositionBeforeContinue) {
    ClockRig rig;
    SetClockOut(rig.engine, true);
    StartPlayback(rig.engine, false);
    rig.timer.Fire();
    StopPlayback(rig.engine);
    std::vector<Sent> system = rig.System();
    ASSERT_GE(system.size(), 3u);
    EXPECT_EQ(system.front().bytes, std::vector<int>{0xFA});
    EXPECT_EQ(system.back().bytes, std::vector<int>{0xFC});

    // A loop range from slot 3 (the second half of measure 2): sixteenth 4 x 2 x 1 + 8 = 24.
    rig.sent.clear();
    SetLoopStart(rig.engine, 3);
    SetLoopEnd(rig.engine, 5);
    StartPlayback(rig.engine, false);
    rig.timer.Fire();
    system = rig.System();
    ASSERT_GE(system.size(), 3u);
    EXPECT_EQ(system[0].bytes, (std::vector<int>{0xF2, 24, 0}));
    EXPECT_EQ(system[1].bytes, std::vector<int>{0xFB});
    EXPECT_EQ(system[2].bytes, std::vector<int>{0xF8});

    // Arpeggios, slot 3 (measure 4): 3 x 16 = 48; switched on between two ticks of a run.
    StopPlayback(rig.engine);
    SetClockOut(rig.engine, false);
    StartPlayback(rig.engine, true);
    for (int i = 0; i < 3; ++i) rig.timer.Fire();
    rig.sent.clear();
    SetClockOut(rig.engine, true);
    rig.timer.Fire();
    system = rig.System();
    ASSERT_GE(system.size(), 2u);
    EXPECT_EQ(system[0].bytes, (std::vector<int>{0xF2, 48 + 6, 0}));  // step 3 of slot 3
    EXPECT_EQ(system[1].bytes, std::vector<int>{0xFB});
    rig.sent.clear();
    SetClockOut(rig.engine, false);  // off while playing: Stop at once, then no clock
    for (int i = 0; i < 2; ++i) rig.timer.Fire();
    system = rig.System();
    ASSERT_EQ(system.size(), 1u);
    EXPECT_EQ(system[0].bytes, std::vector<int>{0xFC});
}

TEST(ClockOut, OffSendsNothingAndTheNotesStayAsTheyWere) {
    const auto notesOf = [](bool clockOut) {
        ClockRig rig;
        if (clockOut) SetClockOut(rig.engine, true);
        StartPlayback(rig.engine, true);
        for (int i = 0; i < 40; ++i) rig.timer.Fire();
        std::vector<Sent> notes;  // the ticks' notes, on the virtual clock
        for (const Sent& s : rig.sent)
            if ((s.bytes[0] & 0xF0) == 0x90) notes.push_back(s);
        StopPlayback(rig.engine);
        return std::make_pair(notes, rig.System().size());
    };
    const auto [withoutNotes, withoutSystem] = notesOf(false);
    const auto [withNotes, withSystem] = notesOf(true);
    EXPECT_EQ(withoutSystem, 0u);
    EXPECT_GT(withSystem, 0u);
    ASSERT_EQ(withoutNotes.size(), withNotes.size());
    for (std::size_t i = 0; i < withNotes.size(); ++i) {
        EXPECT_EQ(withoutNotes[i].bytes, withNotes[i].bytes) << i;
        EXPECT_EQ(withoutNotes[i].dueNs, withNotes[i].dueNs) << i;
    }
}

}  // namespace
