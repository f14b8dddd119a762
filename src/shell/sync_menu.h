// Sync in the window: the right-click menu's "同期" (which one source gives the tempo and the
// place: the program's own, or a MIDI clock arriving at "Sorvanta in", or the Link session) and
// "MIDIクロックを送る" (the clock out on the port), and the watcher that starts and stops playback
// as the followed clock or session says. Neither choice is remembered: each run starts on its own
// clock with the clock out off, unless the command line (--sync, --clock-out) says otherwise.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "link/link_session.h"
#include "shell/context_menu.h"

struct Engine;

// Window thread. The two items; `sourceChosen` runs after a source was chosen.
std::vector<ContextMenuItem> SyncMenuItems(Engine& engine, std::function<void()> sourceChosen);

// Window thread. While the MIDI clock is the source: woken by the clock input at each Start and
// Stop, and every few tens of milliseconds for a clock that stopped, it starts and stops
// playback (only when `mayAct` says no command of the window runs), then `played` runs after a
// start. While Link is: it joins the peers (the session is made the first time), and looks every
// few tens of milliseconds at the session's start, stop and tempo. With the program's own clock
// it leaves the peers and does not wake the program.
class SyncFollowView final : public QObject {
    Q_OBJECT

  public:
    SyncFollowView(Engine& engine, std::function<bool()> arpeggioChecked,
                   std::function<bool()> mayAct, std::function<void()> played, QObject* parent);
    ~SyncFollowView() override;
    // Window thread. Looks now; after a source was chosen too.
    void Follow();
    // Window thread. Play (`start`) or Stop in the window: true when the Link session takes it
    // (every peer starts or stops, this program at the session's next bar line).
    bool PlayOrStop(bool start);

  private:
    Engine& engine_;
    std::function<bool()> arpeggioChecked_;
    std::function<bool()> mayAct_;
    std::function<void()> played_;
    std::unique_ptr<QSocketNotifier> wake_;
    QTimer poll_;
    LinkSessionHandle link_;  // made the first time Link is the source
};
