#include "shell/sync_menu.h"

#include "playback/engine.h"
#include "playback/sync.h"

namespace {

// Often enough that a roll of the transport starts the loop within a few milliseconds, and a
// lead's bars follow each measure.
constexpr int kPollMs = 10;

}  // namespace

std::vector<ContextMenuItem> SyncMenuItems(Engine& engine) {
    if (engine.sync == nullptr) return {};
    Sync& sync = *engine.sync;
    ContextMenuItem sources{"同期"};
    sources.separatorBefore = true;
    for (const SyncSourceName& row : kSyncSources) {
        sources.subItems.push_back({row.menuText, true, true, sync.source == row.source,
                                    [&engine, &sync, source = row.source](bool) {
                                        ChooseSyncSource(engine, sync, source);
                                    }});
    }
    ContextMenuItem lead{"JACK タイムベースマスター", sync.source == SyncSource::Own, true,
                         LeadWanted(sync), [&sync](bool checked) { SetLead(sync, checked); }};
    return {sources, lead};
}

SyncWatch::SyncWatch(Engine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (engine_.sync != nullptr) PollSync(engine_, *engine_.sync);
    });
    poll_.start();
}
