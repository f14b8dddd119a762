#include "playback/sync_source.h"

std::optional<SyncSource> SyncSourceNamed(std::string_view name) {
    for (const SyncSourceName& row : kSyncSources)
        if (row.name == name) return row.source;
    return std::nullopt;
}

std::string_view NameOfSyncSource(SyncSource source) {
    for (const SyncSourceName& row : kSyncSources)
        if (row.source == source) return row.name;
    return kSyncSources[0].name;
}
