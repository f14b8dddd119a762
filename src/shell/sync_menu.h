// The sync sources in the window: the right-click menu's "同期" (one checked item a source, from
// playback/sync_source.h) and "JACK タイムベースマスター" (the lead), and the watch that follows
// the chosen source every few milliseconds.
#pragma once

#include <QObject>
#include <QTimer>
#include <vector>

#include "shell/context_menu.h"

struct Engine;

// Window thread. The items; none when the engine has no Sync.
std::vector<ContextMenuItem> SyncMenuItems(Engine& engine);

// Window thread. Runs PollSync every 10 ms while the engine has a Sync.
class SyncWatch final : public QObject {
    Q_OBJECT

  public:
    SyncWatch(Engine& engine, QObject* parent);

  private:
    Engine& engine_;
    QTimer poll_;
};
