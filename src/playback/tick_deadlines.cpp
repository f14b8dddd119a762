#include "playback/tick_deadlines.h"

#include <cmath>

#include "audio/audio_path.h"

namespace {

// Sound cards run within a few hundred ppm of their rate; a mapping 1 % off is no clock.
constexpr double kMaxDeviation = 0.01;
// How far a deadline may move from one period after the last before the mapping counts as
// jumped: the loop's phase moves by far less than this within a period.
constexpr double kMaxJumpNs = 5e6;

bool Usable(const SampleClock* clock, SampleClockView& view) {
    if (clock == nullptr || !ReadSampleClock(*clock, view)) return false;
    return std::abs(view.nsPerFrame * view.nominalHz / 1e9 - 1) <= kMaxDeviation;
}

// Any thread. The deadline one period after `fromNs` (the last deadline, or now after a stall).
// The first tick of a grid falls on a block boundary, as the export's first tick does on its
// frame 0, so each tick's messages fall on the same frame of their block as in the export's
// render; a deadline half a frame into its frame keeps them there while the mapping moves by
// less than that before they are applied.
void Step(TickSchedule& s, std::int64_t fromNs, const SampleClock* clock) {
    SampleClockView view;
    if (Usable(clock, view)) {
        const double periodFrames = static_cast<double>(s.periodNs) * 1e-9 * view.nominalHz;
        if (!s.onSampleClock || s.locks != view.locks) {
            const double at =
                view.frame + (static_cast<double>(fromNs) - view.timeNs) / view.nsPerFrame;
            s.frame = std::ceil((at + periodFrames) / kBlockFrames) * kBlockFrames - periodFrames;
            s.locks = view.locks;
        }
        const double frame = s.frame + periodFrames;
        const double dueNs = view.timeNs + (frame + 0.5 - view.frame) * view.nsPerFrame;
        const double plainNs = static_cast<double>(fromNs + s.periodNs);
        if (!s.onSampleClock || (view.locks & kOwnFrameNumbers) != 0 ||
            std::abs(dueNs - plainNs) <= kMaxJumpNs + kMaxDeviation * s.periodNs) {
            s.frame = frame;
            s.dueNs = std::llround(dueNs);
            s.onSampleClock = true;
            return;
        }
    }
    s.onSampleClock = false;
    s.dueNs = fromNs + s.periodNs;
}

}  // namespace

TickSchedule StartTickSchedule(std::int64_t armedNs, std::int64_t periodNs,
                               const SampleClock* clock) {
    TickSchedule s;
    s.periodNs = periodNs;
    Step(s, armedNs, clock);
    return s;
}

void AdvanceTickSchedule(TickSchedule& s, std::int64_t nowNs, const SampleClock* clock) {
    if (nowNs - s.dueNs > s.periodNs) {
        s.onSampleClock = false;
        Step(s, nowNs, clock);
    } else {
        Step(s, s.dueNs, clock);
    }
}

void RefineTickDeadline(TickSchedule& s, const SampleClock* clock) {
    SampleClockView view;
    if (!s.onSampleClock || !Usable(clock, view) || view.locks != s.locks) return;
    const double dueNs = view.timeNs + (s.frame + 0.5 - view.frame) * view.nsPerFrame;
    if ((view.locks & kOwnFrameNumbers) != 0 || std::abs(dueNs - static_cast<double>(s.dueNs)) <= kMaxJumpNs)
        s.dueNs = std::llround(dueNs);
}

const SampleClock* FollowedClock(const SampleClock* leading, const SampleClock* clock) {
    SampleClockView view;
    return leading != nullptr && ReadSampleClock(*leading, view) ? leading : clock;
}

double PeriodScale(const SampleClock* clock) {
    SampleClockView view;
    return Usable(clock, view) ? view.nsPerFrame * view.nominalHz / 1e9 : 1;
}

std::int64_t ScaledPeriodNs(std::int64_t periodNs, double scale) {
    return std::llround(static_cast<double>(periodNs) * scale);
}
