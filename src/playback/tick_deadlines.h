// The deadlines of the periodic timer. On CLOCK_MONOTONIC alone tick k is due k periods after the
// arming. Once the built-in synthesizer publishes its sample clock, tick k is due at the time
// that clock's mapping gives for frame f0 + k x period x nominal rate (f0: the first block
// boundary after the arming): the audio path places the tick's messages by the same mapping, so
// they sound k x period x nominal rate frames into the output, on the same frame of their block
// as in the export's render, however fast the sound card runs and however the loop behind the
// mapping wanders.
#pragma once

#include <cstdint>

#include "audio/sample_clock.h"

struct TickSchedule {
    std::int64_t periodNs = 0;
    std::int64_t dueNs = 0;  // the next tick's deadline
    bool onSampleClock = false;
    std::uint32_t locks = 0;  // the loop's restarts when `frame` was placed
    double frame = 0;         // the sample clock's frame of dueNs, when on it
};

// Window thread (arming). The first deadline, one period after `armedNs`.
TickSchedule StartTickSchedule(std::int64_t armedNs, std::int64_t periodNs,
                               const SampleClock* clock);
// Timer thread, after the tick due at schedule.dueNs started at `nowNs`: moves on to the next
// deadline, two atomic reads and arithmetic. A tick more than a whole period late (a stalled
// machine) carries on from now, so that no burst of ticks follows; a restart of the loop, a
// mapping that jumped (unless the clock numbers its frames itself) or one further from nominal
// than a sound card runs starts the frames afresh from the last deadline; with no mapping, one period of CLOCK_MONOTONIC.
void AdvanceTickSchedule(TickSchedule& schedule, std::int64_t nowNs, const SampleClock* clock);

// Timer thread, shortly before the deadline: the same frame's time by the mapping now (the
// mapping drifts by a little over a period); unchanged when off the sample clock, when the loop
// restarted since, or when the time would move further than a jump.
void RefineTickDeadline(TickSchedule& schedule, const SampleClock* clock);

// Any thread: one read, no waiting. The clock the ticks follow: `leading` (the JACK port's frame
// clock) while it is published, else `clock` (the synthesizer's); either may be null.
const SampleClock* FollowedClock(const SampleClock* leading, const SampleClock* clock);

// Any thread: one read, no waiting. CLOCK_MONOTONIC nanoseconds per nanosecond of a period on
// the sample clock (nominal / measured rate); 1 with no usable mapping.
double PeriodScale(const SampleClock* clock);
// Any thread. `periodNs` x `scale`, to the nearest nanosecond.
std::int64_t ScaledPeriodNs(std::int64_t periodNs, double scale);
