// The figures of sync: how closely and how soon the MIDI clock's delay-locked loop follows a
// clock sent at a known tempo with jitter, how far the ticks then land from the clocks they are
// due at, and how well the program's Link session and a second peer agree on the beat.
//
//   bench-sync [--seeds N]     (default: 50)
//
// The clock is fed at known times (uniform jitter, N seeds a case), so its figures are the loop's
// alone; the ticks run on the hand-fired timer as in the tests. The Link part runs in a network
// namespace of its own (tests/link/own_network.h) and is left out, saying why, where none can be
// had.
#include <ableton/Link.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "link/link_session.h"
#include "link/own_network.h"
#include "midi/clock_dll.h"

namespace {

struct LoopFigures {
    double worstBpmError = 0;   // from the end of the second bar on
    double worstLockBars = 0;   // bars until the error stays under 0.1 BPM
    double worstPhaseMs = 0;    // the expected clock against the sent one (less the mean jitter)
};

LoopFigures FollowClock(double bpm, double jitterMs, int seeds) {
    LoopFigures figures;
    constexpr int kClocks = 8 * 96;  // eight bars of 4 / 4
    for (int seed = 1; seed <= seeds; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        std::uniform_real_distribution<double> late(0, jitterMs * 1e6);
        const double period = 60e9 / (24 * bpm);
        ClockDll dll;
        int lockedFrom = 0;
        for (int k = 0; k < kClocks; ++k) {
            const double sent = 1e12 + k * period;
            ClockDllFeed(dll, static_cast<std::int64_t>(sent + late(random)));
            const double error = std::abs(ClockDllBpm(dll) - bpm);
            if (error >= 0.1) lockedFrom = k + 1;
            if (k + 1 < 2 * 96) continue;
            figures.worstBpmError = std::max(figures.worstBpmError, error);
            const double phase = std::abs(dll.expectedNs - (sent + period + jitterMs * 5e5)) / 1e6;
            figures.worstPhaseMs = std::max(figures.worstPhaseMs, phase);
        }
        figures.worstLockBars = std::max(figures.worstLockBars, lockedFrom / 96.0);
    }
    return figures;
}

struct LinkFigures {
    char skipped[160] = {};
    double tempoReachedMs = -1;  // from a commit on one side until the other has it
    double beatApartMaxMs = 0;
    double beatApartMeanMs = 0;
    int samples = 0;
};

// In the child, inside the namespace.
void MeasureLink(LinkFigures& figures) {
    LinkSessionHandle session = MakeLinkSession();
    if (!session) return;
    LinkJoin(*session, true);
    ableton::Link peer(120.0);
    peer.enable(true);
    for (int i = 0; i < 500 && (LinkPeers(*session) == 0 || peer.numPeers() == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (LinkPeers(*session) == 0) {
        std::snprintf(figures.skipped, sizeof figures.skipped, "the peers did not meet in 5 s");
        return;
    }
    auto state = peer.captureAppSessionState();
    state.setTempo(97, peer.clock().micros());
    const auto committed = std::chrono::steady_clock::now();
    peer.commitAppSessionState(state);
    while (std::abs(LinkTempo(*session) - 97) > 1e-3 &&
           std::chrono::steady_clock::now() - committed < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    figures.tempoReachedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - committed)
            .count();
    double sum = 0;
    for (int i = 0; i < 200; ++i) {
        const auto peerState = peer.captureAppSessionState();
        const auto now = peer.clock().micros();
        const double mine = LinkBeatNow(*session, 4);
        const double apartMs = std::abs(mine - peerState.beatAtTime(now, 4)) * 60000 / peerState.tempo();
        figures.beatApartMaxMs = std::max(figures.beatApartMaxMs, apartMs);
        sum += apartMs;
        ++figures.samples;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    figures.beatApartMeanMs = sum / figures.samples;
    LinkJoin(*session, false);
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 50;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seeds") == 0) seeds = std::max(1, std::atoi(argv[i + 1]));

    std::printf("MIDI clock in: the loop over %d seeds a case, eight bars of 4 / 4\n", seeds);
    std::printf("%8s %10s %18s %14s %16s\n", "BPM", "jitter ms", "worst error BPM", "lock (bars)",
                "worst phase ms");
    const struct {
        double bpm;
        double jitterMs;
    } cases[] = {{60, 0},   {60, 2}, {120, 0}, {120, 1},   {120, 2},   {120, 4},  {174, 1},
                 {240, 1}, {300, 0.5}, {300, 1}, {500, 0.2}, {500, 0.5}};
    for (const auto& c : cases) {
        const LoopFigures f = FollowClock(c.bpm, c.jitterMs, seeds);
        std::printf("%8.0f %10.1f %18.3f %14.2f %16.3f\n", c.bpm, c.jitterMs, f.worstBpmError,
                    f.worstLockBars, f.worstPhaseMs);
    }

    const LinkFigures link = InOwnNetwork<LinkFigures>(MeasureLink);
    if (link.skipped[0] != 0) {
        std::printf("Link: left out: %s\n", link.skipped);
        return 0;
    }
    std::printf("Link, two peers on loopback: a tempo reached the other side in %.1f ms; the beat "
                "at one time apart by %.4f ms mean, %.4f ms at most (%d samples)\n",
                link.tempoReachedMs, link.beatApartMeanMs, link.beatApartMaxMs, link.samples);
    return 0;
}
