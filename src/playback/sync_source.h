// Where the tempo and the place in the loop come from: exactly one source at a time. Own: the
// program's own timer and the theme's tempo (the default). Jack: JACK's transport (its roll
// starts playback, its stop stops it, its bars are the loop's measures).
#pragma once

#include <optional>
#include <string_view>

enum class SyncSource { Own, Jack };

struct SyncSourceName {
    SyncSource source;
    std::string_view name;  // as the command line spells it
    const char* menuText;   // UTF-8, the item of the menu's "同期"
};

// One row a source, in the order the menu lists them.
inline constexpr SyncSourceName kSyncSources[] = {
    {SyncSource::Own, "own", "自分のテンポ"},
    {SyncSource::Jack, "jack", "JACK トランスポート"},
};

// Any thread. The source spelt `name`; none for a name not in the table.
std::optional<SyncSource> SyncSourceNamed(std::string_view name);
// Any thread. How the table spells `source`.
std::string_view NameOfSyncSource(SyncSource source);
