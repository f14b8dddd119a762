#include "export/virtual_playback.h"

#include <memory>
#include <mutex>

#include "midi/midi_out.h"
#include "playback/control.h"
#include "playback/count_in.h"
#include "playback/loop_range.h"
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

// Standing in for the timer thread: the tick takes the playback lock itself.
void FireVirtualTick(VirtualPlayback& run) {
    run.timer.Fire();
    run.timer.AdvanceTo(run.timer.NextTickNs() - 1);
    TakeRecorded(run);
}

void StopVirtualPlayback(VirtualPlayback& run) {
    StopPlayback(run.engine);
    TakeRecorded(run);
}
