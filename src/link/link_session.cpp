#include "link/link_session.h"

#include <time.h>

#include <ableton/Link.hpp>
#include <chrono>
#include <cmath>
#include <new>

#include "audio/monotonic_clock.h"
#include "document/meters.h"
#include "playback/control.h"
#include "playback/link_timeline.h"
#include "playback/playback_lock.h"

struct LinkSession {
    ableton::Link link{120.0};
    LinkTimeline timeline;
    // Window thread only.
    int tempoGiven = 0;  // the theme's tempo last given to the session; 0: none yet
};

namespace {

// Any thread. Link's clock (CLOCK_MONOTONIC_RAW on Linux) minus CLOCK_MONOTONIC now, read back
// to back: the two differ by the clock's slewing, so the difference is taken at each use.
double RawMinusMonotonicNs() {
    timespec raw{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
    const double rawNs = static_cast<double>(raw.tv_sec) * 1e9 + static_cast<double>(raw.tv_nsec);
    return rawNs - static_cast<double>(MonotonicNowNs());
}

std::chrono::microseconds LinkTimeOf(double monotonicNs) {
    return std::chrono::microseconds(std::llround((monotonicNs + RawMinusMonotonicNs()) / 1000));
}

double MonotonicOf(std::chrono::microseconds linkTime) {
    return static_cast<double>(linkTime.count()) * 1000 - RawMinusMonotonicNs();
}

// The timer thread (Link's audio thread).
bool NextTick(void* context, double tickBeats, double quantum, std::int64_t tickNs,
              double& nextNs, double& bpm) {
    auto& session = *static_cast<LinkSession*>(context);
    if (!session.link.isEnabled()) return false;
    const ableton::Link::SessionState state = session.link.captureAudioSessionState();
    // The beat this tick stands at, to the nearest tick's worth, and the time of the next.
    const double beat = state.beatAtTime(LinkTimeOf(static_cast<double>(tickNs)), quantum);
    const double next = (std::round(beat / tickBeats) + 1) * tickBeats;
    nextNs = MonotonicOf(state.timeAtBeat(next, quantum));
    bpm = state.tempo();
    return true;
}

// Window thread. The theme's meter and tempo; false without a meter.
bool ThemeBeats(Engine& engine, double& quantum, int& bpm) {
    const Meter* meter = MeterAt(TextToInt(engine.doc.meter));
    bpm = TextToInt(engine.doc.bpm);
    if (meter == nullptr || bpm < 1) return false;
    quantum = meter->beatsPerMeasure;
    return true;
}

}  // namespace

void LinkSessionDeleter::operator()(LinkSession* session) const {
    delete session;
}

LinkSessionHandle MakeLinkSession() {
    LinkSessionHandle session(new (std::nothrow) LinkSession);
    if (!session) return nullptr;
    session->timeline.session = session.get();
    session->timeline.nextTick = NextTick;
    return session;
}

LinkTimeline* LinkSessionTimeline(LinkSession& session) {
    return &session.timeline;
}

void LinkJoin(LinkSession& session, bool on) {
    if (on == session.link.isEnabled()) return;
    session.link.enableStartStopSync(on);
    session.link.enable(on);
    session.tempoGiven = 0;
}

bool LinkJoined(const LinkSession& session) {
    return session.link.isEnabled();
}

std::size_t LinkPeers(const LinkSession& session) {
    return session.link.numPeers();
}

bool FollowLinkSession(Engine& engine, LinkSession& session, bool arpeggioChecked) {
    if (!session.link.isEnabled()) return false;
    double quantum = 0;
    int bpm = 0;
    if (!ThemeBeats(engine, quantum, bpm)) return false;
    ableton::Link::SessionState state = session.link.captureAppSessionState();
    const auto now = session.link.clock().micros();
    // The theme's tempo goes to the session when it joins alone, and whenever it is edited.
    if ((session.tempoGiven == 0 && session.link.numPeers() == 0) ||
        (session.tempoGiven != 0 && bpm != session.tempoGiven)) {
        state.setTempo(bpm, now);
        session.link.commitAppSessionState(state);
    }
    if (session.tempoGiven == 0 || bpm != session.tempoGiven) session.tempoGiven = bpm;

    const bool playing = engine.playback.playing == 1;
    if (state.isPlaying() && !playing) {
        StartPlayback(engine, arpeggioChecked);
        // The first tick on the session's next bar line; each tick then sets the next.
        const double bar = std::ceil(state.beatAtTime(now, quantum) / quantum) * quantum;
        ArmTimerFirstAt(engine, arpeggioChecked,
                        std::llround(MonotonicOf(state.timeAtBeat(bar, quantum))));
        return true;
    }
    if (!state.isPlaying() && playing) {
        StopPlayback(engine);
        return true;
    }
    return false;
}

void LinkRequestPlaying(LinkSession& session, bool playing) {
    ableton::Link::SessionState state = session.link.captureAppSessionState();
    state.setIsPlaying(playing, session.link.clock().micros());
    session.link.commitAppSessionState(state);
}

double LinkTempo(const LinkSession& session) {
    return session.link.captureAppSessionState().tempo();
}

double LinkBeatNow(const LinkSession& session, double quantum) {
    return session.link.captureAppSessionState().beatAtTime(session.link.clock().micros(), quantum);
}
