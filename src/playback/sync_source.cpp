/*
 * Maps sync sources to their names and back. The way back compares with the names of the way
 * there, so both agree; the match is exact, and "Jack" finds nothing.
 */
#include "playback/sync_source.h"

const char* SyncSourceName(SyncSource source) {
    switch (source) {
        case SyncSource::Own:
            return "own";
        case SyncSource::Jack:
            return "jack";
        case SyncSource::Clock:
            return "clock";
        case SyncSource::Link:
            return "link";
    }
    return "own";
}

std::optional<SyncSource> SyncSourceNamed(std::string_view name) {
    for (const SyncSource source : kSyncSources)
        if (name == SyncSourceName(source)) return source;
    return std::nullopt;
}
