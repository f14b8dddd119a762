// The Ableton Link session: joining the peers on the network (Link finds them by multicast),
// sharing the tempo and the beat phase, with a bar line every measure of the theme's meter (its
// quantum), and start/stop. Link's beats are the meter's own, the ones the tempo cell counts (a
// dotted quarter in 6 / 8), so the session's tempo is the number in the cell.
//
// Threads, as Link divides its calls:
//   - the timer thread is Link's one "audio thread": each tick reads the session through
//     captureAudioSessionState, which neither allocates nor waits (LinkTimeline::nextTick), so the
//     tick's rules hold; no other thread makes that call.
//   - the window thread makes every other call: joining and leaving, and captureAppSessionState
//     and commitAppSessionState (which may wait briefly on Link's own lock, so never on a tick),
//     to start and stop with the session and to give it the theme's tempo. Starting and
//     stopping are the window thread's anyway (StartPlayback, StopPlayback), and a tempo edit
//     happens there.
//   - Link's own threads do its networking; nothing of ours runs on them.
#pragma once

#include <cstddef>
#include <memory>

struct Engine;
struct LinkSession;
struct LinkTimeline;

struct LinkSessionDeleter {
    void operator()(LinkSession* session) const;  // window thread: leaves the peers
};
using LinkSessionHandle = std::unique_ptr<LinkSession, LinkSessionDeleter>;

// Window thread. A session, not yet joined (no socket, no thread); null when none can be made.
LinkSessionHandle MakeLinkSession();
// Window thread. What the ticks read (for engine.link); it lives as long as the session.
LinkTimeline* LinkSessionTimeline(LinkSession& session);
// Window thread. Joins the peers (start/stop synchronised) or leaves them. A session that joins
// with no peer yet takes the theme's tempo at the next FollowLinkSession.
void LinkJoin(LinkSession& session, bool on);
bool LinkJoined(const LinkSession& session);
// Any thread. The peers found so far.
std::size_t LinkPeers(const LinkSession& session);
// Window thread, every few tens of milliseconds while joined: a tempo set in the theme since the
// last look goes to the session; the session's start starts playback on its next bar line, its
// stop stops it (releasing every note). True when it started or stopped playback.
bool FollowLinkSession(Engine& engine, LinkSession& session, bool arpeggioChecked);
// Window thread. Play and Stop while Link is the source: the session starts or stops, and every
// peer with it (this program too, at the next FollowLinkSession).
void LinkRequestPlaying(LinkSession& session, bool playing);
// Window thread. The session's tempo and the beat it is at now (for the tests and the bench).
double LinkTempo(const LinkSession& session);
double LinkBeatNow(const LinkSession& session, double quantum);
