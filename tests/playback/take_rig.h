// A take made the way the program makes one, for the tests of what is made of takes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "playback/control.h"
#include "playback/takes.h"
#include "playback/ticks.h"
#include "playback_rig.h"

inline constexpr std::int64_t kMs = 1'000'000;
inline constexpr std::int64_t kPlayNs = 1'000'000 * kMs;  // an arbitrary monotonic time

// A take made the way the program makes one: Play on the window thread, the model's ticks with
// their deadlines, a melody from the keyboard at chosen times.
struct TakeRig {
    PlaybackRig playback;
    std::unique_ptr<Takes> takes = std::make_unique<Takes>();
    std::int64_t nextDeadline = 0;

    explicit TakeRig(const std::vector<const char*>& slots, bool arpeggio = false) {
        for (int p = 0; p < kSlotCount; ++p) {
            SlotText(playback.engine.doc, p)
                .set(p < static_cast<int>(slots.size()) ? slots[p] : "0");
        }
        Play(kPlayNs, arpeggio);
    }
    void Play(std::int64_t nowNs, bool arpeggio) {
        BeginTake(*takes, nowNs);
        playback.Take();
        StartPlayback(playback.engine, arpeggio);
        for (const Msg& m : playback.Take()) {
            if (m == kResetMark) continue;  // the stop before Play: nothing sounded yet
            RecordTakeWindow(*takes, nowNs, static_cast<std::uint8_t>(m.status),
                             static_cast<std::uint8_t>(m.data1),
                             static_cast<std::uint8_t>(m.data2));
        }
        NoteSettings(nowNs);
        nextDeadline = nowNs + playback.timer.periodMs() * kMs;
    }
    void NoteSettings(std::int64_t nowNs) {
        TakeSettings settings = TakeSettingsOf(playback.engine);
        settings.timeNs = nowNs;
        NoteTakeSettings(*takes, settings);
    }
    // One tick at its deadline, as the timer thread records it; returns the deadline.
    std::int64_t Tick() {
        const Engine& e = playback.engine;
        const std::int64_t deadline = nextDeadline;
        RecordTakeTick(*takes, deadline, e.playback.periodMs, TextToInt(e.doc.meter),
                       playback.timer.tick() == ArpeggioTickEntry, e.counters.slot,
                       e.counters.step);
        for (const Msg& m : playback.Fire()) {
            RecordTakeChord(*takes, deadline, static_cast<std::uint8_t>(m.status),
                            static_cast<std::uint8_t>(m.data1), static_cast<std::uint8_t>(m.data2));
        }
        nextDeadline += playback.timer.periodMs() * kMs;
        return deadline;
    }
    void Key(std::int64_t atNs, int note, int velocity) {
        RecordTakeInput(
            *takes, atNs,
            {0x92, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)});
    }
    void Stop(std::int64_t atNs) {
        StopPlayback(playback.engine);
        EndTake(*takes, atNs);
    }
};
