#include "midi/clock_dll.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kClocksPerQuarter = 24;
// The loop's bandwidth, per clock: wide over the first clocks (a quick lock), then narrowed clock
// by clock, over one bar of 4/4, to the final one of 0.3 Hz whatever the tempo. That keeps the
// period within 0.1 BPM under a few milliseconds of jitter and still follows a tempo change
// within two bars (tests/midi/clock_dll_test.cpp; the figures in docs/benchmarks.md).
constexpr double kFirstBandwidth = 0.05;
constexpr double kFinalBandwidthHz = 0.3;
constexpr double kNarrowingClocks = 96;
// An arrival further off than this share of a period is no jitter; this many in a row are a new
// tempo.
constexpr double kFarOff = 0.2;
constexpr int kFarOffInARow = 4;

}  // namespace

void ClockDllReset(ClockDll& dll) {
    dll = ClockDll{};
}

void ClockDllFeed(ClockDll& dll, std::int64_t arrivalNs) {
    const auto t = static_cast<double>(arrivalNs);
    ++dll.clocks;
    if (dll.clocks == 1) {
        dll.lastDueNs = t;
        return;
    }
    if (dll.clocks == 2) {
        dll.periodNs = std::max(t - dll.lastDueNs, 1.0);
        dll.lastDueNs = t;
        dll.expectedNs = t + dll.periodNs;
        return;
    }
    // A clock that comes so late that whole clocks were lost counts as the one expected: the
    // loop is pulled by the error only, never by a count it cannot know.
    const double error = t - dll.expectedNs;
    dll.farOff = std::abs(error) > kFarOff * dll.periodNs ? dll.farOff + 1 : 0;
    if (dll.farOff >= kFarOffInARow) {
        dll.narrowFrom = dll.clocks - kFarOffInARow;
        dll.farOff = 0;
    }
    const double share =
        std::min(static_cast<double>(dll.clocks - dll.narrowFrom) / kNarrowingClocks, 1.0);
    const double finalBandwidth = kFinalBandwidthHz * dll.periodNs * 1e-9;
    const double bandwidth = kFirstBandwidth * std::pow(finalBandwidth / kFirstBandwidth, share);
    const double omega = 2 * M_PI * bandwidth;
    const double b = std::sqrt(2.0) * omega;
    const double c = omega * omega;
    dll.lastDueNs = dll.expectedNs;
    dll.expectedNs += b * error + dll.periodNs;
    dll.periodNs = std::max(dll.periodNs + c * error, 1.0);
}

bool ClockDllLocked(const ClockDll& dll) {
    return dll.clocks >= 2;
}

double ClockDllBpm(const ClockDll& dll) {
    if (!ClockDllLocked(dll)) return 0;
    return 60e9 / (kClocksPerQuarter * dll.periodNs);
}
