// The cost of keeping takes: one recorded message on the tick path or the input thread (a ring
// write), and on the window thread gathering a take at Stop and writing it as a MIDI file, for a
// take at its limit (200 000 events) while another thread records a flood of input, and the
// piano roll that 演奏を見る makes of it on each poll while a take runs.
//
//   bench-takes [--rounds N]     (default: 20)
#include "playback/takes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "playback/roll_layout.h"
#include "playback/take_export.h"
#include "playback/take_roll.h"

namespace {

double Percentile(std::vector<std::int64_t> values, double p) {
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[static_cast<std::size_t>(p * (values.size() - 1))]);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    auto takes = std::make_unique<Takes>();

    // One write: a million, timed in batches so the clock's own cost drops out.
    constexpr int kWrites = 1'000'000;
    const std::int64_t writeStart = MonotonicNowNs();
    for (int i = 0; i < kWrites; ++i) {
        RecordTakeChord(*takes, writeStart + i, 0x90, static_cast<std::uint8_t>(i & 0x7F), 100);
    }
    const double nsPerWrite = static_cast<double>(MonotonicNowNs() - writeStart) / kWrites;

    std::vector<std::int64_t> gatherNs, bytesNs, rollNs;
    std::array<SlotTones, kSlotCount> tones;
    tones.fill(SlotTonesOf(ChordName{}, 0));
    std::size_t rollNotes = 0;
    std::size_t events = 0, fileBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t begin = MonotonicNowNs();
        BeginTake(*takes, begin);
        // 100 000 chord events and 100 000 keys: a take at its limit.
        for (int i = 0; i < 100'000; ++i) {
            if (i % 10 == 0) RecordTakeTick(*takes, begin + i * 100'000LL, 1000, 8, false, 0, 0);
            RecordTakeChord(*takes, begin + i * 100'000LL, 0x90, 60, i % 2 ? 0 : 100);
            RecordTakeInput(*takes, begin + i * 100'000LL + 50'000,
                            {0x92, static_cast<std::uint8_t>(60 + i % 12),
                             static_cast<std::uint8_t>(i % 2 ? 0 : 90)});
        }
        // A flood from the input thread while the window thread gathers.
        std::atomic<bool> stop{false};
        std::thread flood([&] {
            for (std::int64_t t = begin + 20'000'000'000LL; !stop.load(std::memory_order_relaxed);
                 t += 100'000) {
                RecordTakeInput(*takes, t, {0x92, 60, 1});
            }
        });
        const std::int64_t t0 = MonotonicNowNs();
        EndTake(*takes, begin + 10'000'000'000LL);
        const std::int64_t t1 = MonotonicNowNs();
        stop = true;
        flood.join();
        std::vector<std::uint8_t> bytes;
        TakeMidiBytes(takes->kept.back(), bytes);
        const std::int64_t t2 = MonotonicNowNs();
        const TakeRoll roll = TakeRollOf(takes->kept.back(), tones, tones[0]);
        const RollLayout layout = LayOutRoll(roll, RollPage{});
        const std::int64_t t3 = MonotonicNowNs();
        gatherNs.push_back(t1 - t0);
        bytesNs.push_back(t2 - t1);
        rollNs.push_back(t3 - t2);
        rollNotes = layout.notes.size();
        events = takes->kept.back().events.size();
        fileBytes = bytes.size();
    }
    std::printf("one recorded message: %.1f ns\n", nsPerWrite);
    std::printf("gather a take of %zu events at Stop: p50 %.2f ms, max %.2f ms\n", events,
                Percentile(gatherNs, 0.5) / 1e6, Percentile(gatherNs, 1.0) / 1e6);
    std::printf("its MIDI file (%zu bytes): p50 %.2f ms, max %.2f ms\n", fileBytes,
                Percentile(bytesNs, 0.5) / 1e6, Percentile(bytesNs, 1.0) / 1e6);
    std::printf("its piano roll (%zu notes) laid out: p50 %.2f ms, max %.2f ms\n", rollNotes,
                Percentile(rollNs, 0.5) / 1e6, Percentile(rollNs, 1.0) / 1e6);
    return 0;
}
