#include "export/virtual_playback.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <mutex>

#include "audio/monotonic_clock.h"
#include "midi/midi_out.h"
#include "playback/control.h"
#include "playback/count_in.h"
#include "playback/loop_range.h"
#include "playback/meter.h"
#include "playback/ramp.h"
#include "themefile/theme_file.h"

namespace {

// Moves what the recording caught since the last call into `group`. A reset leaves a marker of
// status 0 after the releases it sent; markers are not messages and are dropped.
void TakeRecorded(VirtualPlayback& run) {
    run.group.clear();
    std::lock_guard lock(run.recording.mutex);
    for (const RecordedMessage& message : run.recording.messages) {
        if (message.status == 0) continue;
        run.group.push_back(
            StreamMessage{message.status, message.data1, message.data2, message.dueNs});
    }
    run.recording.messages.clear();  // keeps the capacity, so later ticks do not allocate
}

}  // namespace

bool LoadTheme(VirtualPlayback& run, const std::string& path) {
    return ReadThemeFile(path, run.engine.doc);
}

void StartVirtualPlayback(VirtualPlayback& run, bool arpeggio) {
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(MakeRecordingBackend(run.recording));
    MidiOutOpen(run.engine.midi, std::move(backends));
    run.arpeggio = arpeggio;
    StartPlayback(run.engine, arpeggio);
    TakeRecorded(run);
}

int TickPeriodMs(const VirtualPlayback& run) {
    return run.timer.armed() ? run.timer.periodMs() : 0;
}

// The export's one thread: its ticks run on it too (virtual time), so nothing else holds the
// playback lock.
long long TicksPerPass(const VirtualPlayback& run) NO_THREAD_SAFETY_ANALYSIS {
    const long long slots = SlotsPerPass(run.engine);
    return run.arpeggio ? slots * run.engine.pattern.steps : slots;
}

long long TicksToPlay(const VirtualPlayback& run, int passes) NO_THREAD_SAFETY_ANALYSIS {
    return TicksPerPass(run) * passes + CountInTicksLeft(run.engine);
}

std::vector<TempoStretch> TempoStretches(const VirtualPlayback& run, int passes,
                                         std::int64_t& endNs) NO_THREAD_SAFETY_ANALYSIS {
    const Engine& engine = run.engine;
    const long long countIn = CountInTicksLeft(engine);
    const long long perPass = TicksPerPass(run);
    const int themeBpm = engine.ramp.themeBpm;
    const Meter* meter = MeterAt(engine.pattern.meter);
    // The tick period at `bpm`, as the ramp's tick asks for it.
    const auto periodAt = [&](int bpm) {
        std::optional<int> period = meter ? HalfMeasureMs(bpm, *meter) : std::nullopt;
        if (run.arpeggio && period) period = ArpeggioStepPeriod(*period, engine.pattern.steps);
        return period.value_or(TickPeriodMs(run));
    };
    std::vector<TempoStretch> stretches{{0, TickPeriodMs(run) * kNsPerMs, TickPeriodMs(run)}};
    int bpm = themeBpm;
    for (int pass = 1; pass <= passes; ++pass) {
        const int next = RampTempoOfPass(engine.ramp.settings, themeBpm, pass);
        if (next == bpm) continue;
        bpm = next;
        const TempoStretch& last = stretches.back();
        const long long first = countIn + pass * perPass;
        // The first tick of the pass comes one new period after the last of the one before.
        const std::int64_t lastTickNs =
            last.startNs + (first - 1 - last.firstTick) * last.periodMs * kNsPerMs;
        stretches.push_back({first, lastTickNs + periodAt(bpm) * kNsPerMs, periodAt(bpm)});
    }
    const TempoStretch& last = stretches.back();
    const long long end = countIn + passes * perPass;
    if (last.firstTick == end) {
        endNs = last.startNs;  // the tick after the last is where the last stretch would start
        stretches.pop_back();
    } else {
        endNs = last.startNs + (end - last.firstTick) * last.periodMs * kNsPerMs;
    }
    return stretches;
}

std::int64_t GridPlace(const std::vector<TempoStretch>& stretches, std::int64_t dueNs,
                       std::int64_t perTick) {
    std::size_t at = 0;
    while (at + 1 < stretches.size() && stretches[at + 1].startNs <= dueNs) ++at;
    const TempoStretch& stretch = stretches[at];
    const std::int64_t periodNs = stretch.periodMs * kNsPerMs;
    const std::int64_t since = std::max<std::int64_t>(dueNs - stretch.startNs, 0);
    return stretch.firstTick * perTick + (since * perTick + periodNs / 2) / periodNs;
}

// Standing in for the timer thread: the tick takes the playback lock itself.
void FireVirtualTick(VirtualPlayback& run) {
    run.tickDueNs = run.timer.NextTickNs();
    run.timer.Fire();
    run.timer.AdvanceTo(run.timer.NextTickNs() - 1);
    TakeRecorded(run);
}

void StopVirtualPlayback(VirtualPlayback& run) {
    StopPlayback(run.engine);
    TakeRecorded(run);
}
