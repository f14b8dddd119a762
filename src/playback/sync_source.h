// The one source that gives playback its tempo and position: its own clock (the theme's tempo),
// JACK's transport, a MIDI clock arriving at "Sorvanta in", or the Ableton Link session. Exactly
// one at a time; the names are those of the command line's --sync.
#pragma once

#include <optional>
#include <string_view>

enum class SyncSource { Own, Jack, Clock, Link };

inline constexpr SyncSource kSyncSources[] = {SyncSource::Own, SyncSource::Jack, SyncSource::Clock,
                                              SyncSource::Link};

// Any thread. "own", "jack", "clock", "link".
const char* SyncSourceName(SyncSource source);
// Any thread. The source of that name; empty for any other text.
std::optional<SyncSource> SyncSourceNamed(std::string_view name);
