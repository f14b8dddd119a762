// The Link session against a second peer in the test, both on the loopback interface of a network
// namespace of the test's own (Link finds its peers by multicast; the namespace keeps the test
// off the machine's network and other sessions off the test): a tempo set on either side reaches
// the other, their beat times agree within a millisecond, and the peer's start starts the loop
// on its next bar line, each strike on the peer's beat grid, and its stop stops it with nothing
// left sounding.
#include "link/link_session.h"

#include <gtest/gtest.h>
#include <time.h>

#include <ableton/Link.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/monotonic_clock.h"
#include "link/own_network.h"
#include "midi/recording_out.h"
#include "playback/clock_follow.h"
#include "playback/control.h"
#include "playback/link_timeline.h"
#include "playback/ramp.h"
#include "playback/thread_timer.h"

namespace {

using namespace std::chrono_literals;

// What the child in the namespace found, sent back whole through a pipe.
struct Findings {
    char skipped[160] = {};  // why the namespace could not be had; empty when it ran
    char failed[160] = {};   // the first thing that went wrong; empty when none did
    int peersMet = 0;
    double tempoAtPeer = 0;       // after the theme's tempo was edited to 133
    double tempoAtProgram = 0;    // after the peer set 100
    double worstBeatApartMs = 0;  // the two sides' beat at one time, in milliseconds
    double firstStrikeOffMs = 0;  // the first strike against the peer's bar line
    double worstStrikeOffMs = 0;  // every strike against its beat on the peer's grid
    int strikes = 0;
    bool startedWithPeer = false;
    bool stoppedWithPeer = false;
    int leftSounding = -1;
};

bool WaitFor(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Link's clock (CLOCK_MONOTONIC_RAW) less CLOCK_MONOTONIC, now.
double RawLessMonotonicNs() {
    timespec raw{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
    const double rawNs = static_cast<double>(raw.tv_sec) * 1e9 + static_cast<double>(raw.tv_nsec);
    return rawNs - static_cast<double>(MonotonicNowNs());
}

double MonotonicOfLink(std::chrono::microseconds linkTime) {
    return static_cast<double>(linkTime.count()) * 1000 - RawLessMonotonicNs();
}

std::chrono::microseconds LinkOfMonotonic(double ns) {
    return std::chrono::microseconds(std::llround((ns + RawLessMonotonicNs()) / 1000));
}

void Fail(Findings& f, const std::string& what) {
    if (f.failed[0] == 0) std::snprintf(f.failed, sizeof f.failed, "%s", what.c_str());
}

// In the child, inside the namespace: the program's session and a second peer.
void Meet(Findings& f) {
    ThreadTimer timer;
    Engine engine(timer);
    SetDocumentDefaults(engine.doc);
    for (int slot = 0; slot < kSlotCount; ++slot) SlotText(engine.doc, slot).set("O1/0");
    engine.doc.bpm.set("120");
    Recording recording;
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(MakeRecordingBackend(recording));
    MidiOutOpen(engine.midi, std::move(backends));
    LinkSessionHandle session = MakeLinkSession();
    if (!session) return Fail(f, "no session");
    engine.link = LinkSessionTimeline(*session);
    SetSyncSource(engine, SyncSource::Link);
    LinkJoin(*session, true);
    ableton::Link peer(90.0);
    peer.enableStartStopSync(true);
    peer.enable(true);
    const auto look = [&] { FollowLinkSession(engine, *session, false); };

    f.peersMet = WaitFor(5s, [&] { return LinkPeers(*session) > 0 && peer.numPeers() > 0; });
    if (!f.peersMet) return Fail(f, "the peers did not meet within 5 s");
    look();

    // A tempo edited in the theme reaches the peer; the peer's reaches the program.
    engine.doc.bpm.set("133");
    look();
    WaitFor(2s, [&] { return std::abs(peer.captureAppSessionState().tempo() - 133) < 1e-3; });
    f.tempoAtPeer = peer.captureAppSessionState().tempo();
    ableton::Link::SessionState state = peer.captureAppSessionState();
    state.setTempo(100, peer.clock().micros());
    peer.commitAppSessionState(state);
    WaitFor(2s, [&] { return std::abs(LinkTempo(*session) - 100) < 1e-3; });
    f.tempoAtProgram = LinkTempo(*session);

    // The same time on both sides: the beat each gives it, over a second.
    for (int i = 0; i < 20; ++i) {
        const ableton::Link::SessionState peerState = peer.captureAppSessionState();
        const auto now = peer.clock().micros();
        const double mine = LinkBeatNow(*session, 4);
        const double theirs = peerState.beatAtTime(now, 4);
        const double apartMs = std::abs(mine - theirs) * 60000 / peerState.tempo();
        f.worstBeatApartMs = std::max(f.worstBeatApartMs, apartMs);
        std::this_thread::sleep_for(50ms);
    }

    // The peer starts at 200 BPM (a block tick of 4 / 4 is two beats: 600 ms).
    state = peer.captureAppSessionState();
    state.setTempo(200, peer.clock().micros());
    state.setIsPlaying(true, peer.clock().micros());
    peer.commitAppSessionState(state);
    f.startedWithPeer = WaitFor(1s, [&] {
        look();
        return engine.playback.playing == 1;
    });
    const auto followFor = [&](std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            look();
            std::this_thread::sleep_for(10ms);
        }
    };
    followFor(3500ms);
    std::vector<double> strikes;
    {
        std::lock_guard lock(recording.mutex);
        for (const RecordedMessage& m : recording.messages)
            if (m.status == 0x91 && m.data2 > 0) strikes.push_back(static_cast<double>(m.dueNs));
    }
    f.strikes = static_cast<int>(strikes.size());
    if (!strikes.empty()) {
        const ableton::Link::SessionState grid = peer.captureAppSessionState();
        // Which beat the first strike is nearest, then every strike two beats on.
        const double firstBeat = grid.beatAtTime(LinkOfMonotonic(strikes[0]), 4);
        const double bar = std::round(firstBeat / 4) * 4;
        f.firstStrikeOffMs = (strikes[0] - MonotonicOfLink(grid.timeAtBeat(bar, 4))) / 1e6;
        for (std::size_t k = 0; k < strikes.size(); ++k) {
            const double due = MonotonicOfLink(grid.timeAtBeat(bar + 2.0 * k, 4));
            f.worstStrikeOffMs = std::max(f.worstStrikeOffMs, std::abs(strikes[k] - due) / 1e6);
        }
    }
    state = peer.captureAppSessionState();
    state.setIsPlaying(false, peer.clock().micros());
    peer.commitAppSessionState(state);
    f.stoppedWithPeer = WaitFor(1s, [&] {
        look();
        return engine.playback.playing == 0;
    });
    {
        std::lock_guard lock(recording.mutex);
        int count[16][128] = {};
        for (const RecordedMessage& m : recording.messages) {
            if ((m.status & 0xF0) != 0x90) continue;
            int& c = count[m.status & 0x0F][m.data1 & 0x7F];
            c = m.data2 > 0 ? c + 1 : std::max(c - 1, 0);
        }
        f.leftSounding = 0;
        for (auto& channel : count)
            for (int c : channel) f.leftSounding += c;
    }
    StopPlayback(engine);
    LinkJoin(*session, false);
    engine.link = nullptr;
    MidiOutClose(engine.midi);
}

TEST(LinkSession, TwoPeersOnLoopbackShareTempoBeatsAndStart) {
    const Findings f = InOwnNetwork<Findings>(Meet);
    if (f.skipped[0] != 0) GTEST_SKIP() << f.skipped;
    EXPECT_STREQ(f.failed, "");
    EXPECT_TRUE(f.peersMet);
    // Link sends a tempo as microseconds a beat.
    EXPECT_NEAR(f.tempoAtPeer, 133, 1e-3);
    EXPECT_NEAR(f.tempoAtProgram, 100, 1e-3);
    EXPECT_LT(f.worstBeatApartMs, 1.0);
    EXPECT_TRUE(f.startedWithPeer);
    EXPECT_GE(f.strikes, 4);
    EXPECT_LT(std::abs(f.firstStrikeOffMs), 1.0);
    EXPECT_LT(f.worstStrikeOffMs, 1.0);
    EXPECT_TRUE(f.stoppedWithPeer);
    EXPECT_EQ(f.leftSounding, 0);
    std::printf("beats apart at most %.4f ms; strikes off the peer's grid at most %.3f ms\n",
                f.worstBeatApartMs, f.worstStrikeOffMs);
}

}  // namespace
