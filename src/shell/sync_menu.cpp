/*
 * Offers the choice of tempo source and keeps playback in step with the followed one. The menu
 * items only change the engine's settings and then call back; Follow() compares the chosen source
 * with its own state, joins or leaves the Link session, and runs or stops its poll timer. The
 * engine gets a pointer into the Link session this view owns, so that pointer is set and cleared
 * under the playback lock.
 */
#include "shell/sync_menu.h"

#include "audio/monotonic_clock.h"
#include "midi/clock_in.h"
#include "playback/clock_follow.h"
#include "playback/clock_out.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/playback_lock.h"
#include "shell/jack_sync_view.h"

namespace {

// Often enough to end a run within a beat and a little of a clock that stopped.
constexpr int kPollMs = 20;

struct SourceText {
    SyncSource source;
    const char* text;
};

// The sources this menu offers, in its order.
constexpr SourceText kSourceTexts[] = {
    {SyncSource::Own, "自分のテンポ"},
    {SyncSource::Clock, "MIDIクロック (Sorvanta in)"},
    {SyncSource::Link, "Ableton Link"},
    {SyncSource::Jack, "JACK トランスポート"},
};

}  // namespace

std::vector<ContextMenuItem> SyncMenuItems(Engine& engine, std::function<void()> sourceChosen) {
    const SyncSource now = SyncSourceOf(engine);
    ContextMenuItem sync{"同期"};
    for (const SourceText& entry : kSourceTexts) {
        const SyncSource source = entry.source;
        sync.subItems.push_back({entry.text, true, true, now == source,
                                 [&engine, source, sourceChosen](bool) {
                                     // The callback comes last so that it finds the new source
                                     // already set.
                                     SetSyncSource(engine, source);
                                     ChooseJackSource(engine, source);
                                     sourceChosen();
                                 }});
    }
    std::vector<ContextMenuItem> items;
    items.push_back(std::move(sync));
    items.push_back({"MIDIクロックを送る", true, true, ClockOutOn(engine),
                     [&engine](bool checked) { SetClockOut(engine, checked); }});
    for (ContextMenuItem& item : JackLeadMenuItems(engine)) items.push_back(std::move(item));
    return items;
}

SyncFollowView::SyncFollowView(Engine& engine, std::function<bool()> arpeggioChecked,
                                 std::function<bool()> mayAct, std::function<void()> played,
                                 QObject* parent)
    : QObject(parent),
      engine_(engine),
      arpeggioChecked_(std::move(arpeggioChecked)),
      mayAct_(std::move(mayAct)),
      played_(std::move(played)) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &SyncFollowView::Follow);
    // The socket notifier brings a look as soon as the clock input signals, without waiting for
    // the next 20 ms poll.
    if (engine_.clockIn != nullptr && engine_.clockIn->wakeFd >= 0) {
        wake_ = std::make_unique<QSocketNotifier>(engine_.clockIn->wakeFd, QSocketNotifier::Read);
        connect(wake_.get(), &QSocketNotifier::activated, this, &SyncFollowView::Follow);
    }
    Follow();
}

// The engine's pointer is cleared before `link_` is destroyed with the members, as a tick could
// otherwise use a timeline that is gone.
SyncFollowView::~SyncFollowView() {
    if (!link_) return;
    {
        const PlaybackLockHold locked(engine_);  // no tick reads the session from here on
        engine_.link = nullptr;
    }
    LinkJoin(*link_, false);
}

void SyncFollowView::Follow() {
    const SyncSource source = SyncSourceOf(engine_);
    // The notifier fires for as long as something is left to read. With another source the clock
    // branch below is not reached, so the descriptor is emptied here to keep it from waking the
    // event loop over and over.
    if (engine_.clockIn != nullptr && source != SyncSource::Clock) ClockInDrainWake(*engine_.clockIn);
    if (source != SyncSource::Link && link_ && LinkJoined(*link_)) LinkJoin(*link_, false);
    // The program's own tempo and JACK both count as not followed here, so the timer stops for
    // them.
    const bool followed = (source == SyncSource::Clock && engine_.clockIn != nullptr) ||
                          source == SyncSource::Link;
    if (!followed) {
        poll_.stop();
        return;
    }
    if (!poll_.isActive()) poll_.start();
    if (source == SyncSource::Link && !link_) {
        link_ = MakeLinkSession();
        // The timer is already running and `link_` is still empty, so the next poll tries again.
        if (!link_) return;
        const PlaybackLockHold locked(engine_);
        engine_.link = LinkSessionTimeline(*link_);
    }
    if (!mayAct_()) return;  // the next look acts: the transport is a state, not an event
    // Read before following, which may start playback; compared afterwards, it tells a start from
    // a stop or from a change during play.
    const bool wasPlaying = engine_.playback.playing == 1;
    bool changed = false;
    if (source == SyncSource::Link) {
        LinkJoin(*link_, true);
        changed = FollowLinkSession(engine_, *link_, arpeggioChecked_());
    } else {
        changed = FollowClockTransport(engine_, arpeggioChecked_(), MonotonicNowNs());
    }
    if (changed && !wasPlaying) played_();
}

// Returns false when Link is not the source or the session is not joined, which leaves Play or
// Stop to the caller. A start is only requested here: playback begins later, when Follow() acts on
// the session's state.
bool SyncFollowView::PlayOrStop(bool start) {
    if (SyncSourceOf(engine_) != SyncSource::Link || !link_ || !LinkJoined(*link_)) return false;
    LinkRequestPlaying(*link_, start);
    if (!start) StopPlayback(engine_);  // at once here; the peers at their next look
    return true;
}
