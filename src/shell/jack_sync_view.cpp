#include "shell/jack_sync_view.h"

#include "playback/engine.h"
#include "playback/sync.h"

namespace {

// Often enough that a roll of the transport starts the loop within a few milliseconds, and a
// lead's bars follow each measure.
constexpr int kPollMs = 10;

}  // namespace

void ChooseJackSource(Engine& engine, SyncSource source) {
    if (engine.jackSync != nullptr) ChooseSyncSource(engine, *engine.jackSync, source);
}

std::vector<ContextMenuItem> JackLeadMenuItems(Engine& engine) {
    if (engine.jackSync == nullptr) return {};
    Sync& sync = *engine.jackSync;
    return {{"JACK タイムベースマスター", sync.source == SyncSource::Own, true, LeadWanted(sync),
             [&sync](bool checked) { SetLead(sync, checked); }}};
}

JackSyncWatch::JackSyncWatch(Engine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (engine_.jackSync != nullptr) PollSync(engine_, *engine_.jackSync);
    });
    poll_.start();
}
