// JACK's transport in the window: the 10 ms watch that follows it (or, leading, hands the port
// the loop's bars), and the menu's "JACK タイムベースマスター". The source itself is chosen in
// "同期" (shell/sync_menu.h), which tells the follower here too (ChooseJackSource).
#pragma once

#include <QObject>
#include <QTimer>

#include "playback/sync_source.h"
#include "shell/context_menu.h"

struct Engine;

// Window thread. The source from now on, for the follower of JACK's transport (nothing without
// the engine's Sync).
void ChooseJackSource(Engine& engine, SyncSource source);
// Window thread. The "JACK タイムベースマスター" item; none when the engine has no Sync.
std::vector<ContextMenuItem> JackLeadMenuItems(Engine& engine);

// Window thread. Runs PollSync every 10 ms while the engine has a Sync.
class JackSyncWatch final : public QObject {
    Q_OBJECT

  public:
    JackSyncWatch(Engine& engine, QObject* parent);

  private:
    Engine& engine_;
    QTimer poll_;
};
