// The LV2 plug-in urn:sorvanta:lv2: its descriptor, ports, state and worker. The player
// (plugin_player.h) does the playing; this file turns the host's calls and atoms into its
// operations.
//
// Threads, as LV2 names them: instantiate, activate, cleanup and restore are the instantiation class
// (nothing else runs then); run and work_response the audio thread; work the host's worker
// thread (the only place a theme file is read); save may run while run() plays, so what it
// saves has a lock of its own that the audio thread never takes.
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "plugin/plugin_player.h"
#include "themefile/theme_file.h"

namespace {

constexpr char kPluginUri[] = "urn:sorvanta:lv2";
constexpr char kThemeFileUri[] = "urn:sorvanta:lv2#themeFile";  // the file parameter
constexpr char kThemeTextUri[] = "urn:sorvanta:lv2#themeText";  // the theme in the state
constexpr std::uint32_t kMaxPathBytes = 4096;
// The worker's answer carries the file's path along with the theme when it fits in this (a
// host's worker ring may hold only 4 KiB: two answers fit); a longer path is not shown to the
// host, and the theme plays all the same.
constexpr std::uint32_t kMaxAnsweredPathBytes = 1024;
constexpr int kMaxTranspose = 11;

enum PortIndex : std::uint32_t { kControlIn, kMidiOut, kArpeggioPort, kTransposePort, kMetronomePort };

struct Uris {
    LV2_URID atomBlank, atomObject, atomPath, atomString, atomFloat, atomDouble, atomInt, atomLong,
        atomUrid, midiEvent, patchGet, patchSet, patchProperty, patchValue, timePosition, timeSpeed, timeBar,
        timeBarBeat, timeBeat, timeBeatsPerBar, timeBeatsPerMinute, themeFile, themeText;
};

Uris MapUris(LV2_URID_Map* map) {
    const auto m = [map](const char* uri) { return map->map(map->handle, uri); };
    return Uris{m(LV2_ATOM__Blank),        m(LV2_ATOM__Object),      m(LV2_ATOM__Path),
                m(LV2_ATOM__String),       m(LV2_ATOM__Float),       m(LV2_ATOM__Double),
                m(LV2_ATOM__Int),          m(LV2_ATOM__Long),        m(LV2_ATOM__URID),
                m(LV2_MIDI__MidiEvent),    m(LV2_PATCH__Get),        m(LV2_PATCH__Set),
                m(LV2_PATCH__property),
                m(LV2_PATCH__value),       m(LV2_TIME__Position),    m(LV2_TIME__speed),
                m(LV2_TIME__bar),          m(LV2_TIME__barBeat),     m(LV2_TIME__beat),
                m(LV2_TIME__beatsPerBar),  m(LV2_TIME__beatsPerMinute), m(kThemeFileUri),
                m(kThemeTextUri)};
}

// What save stores: the theme as opened (its whole text goes into the host's project, so the
// project opens again without the file) and the file it came from.
struct SavedTheme {
    std::mutex mutex;  // the worker, restore and save; never the audio thread
    ThemeDocument doc;
    std::string path;
};

// The worker's answer: the theme it read and the file's path (empty when it did not fit).
struct ThemeAnswer {
    ThemeDocument doc;
    char path[kMaxAnsweredPathBytes];
};

// A theme the worker read or restore took, for the next run() to play from its first frame.
struct PendingTheme {
    std::atomic<bool> ready{false};
    ThemeAnswer theme;
};

struct Plugin {
    PluginPlayer player;
    LV2_URID_Map* map = nullptr;
    LV2_Worker_Schedule* schedule = nullptr;
    LV2_Log_Logger logger = {};
    Uris uris = {};
    LV2_Atom_Forge forge = {};
    LV2_Atom_Forge_Frame sequence = {};  // the output's, open for one run(); the forge keeps its address
    const LV2_Atom_Sequence* controlIn = nullptr;
    LV2_Atom_Sequence* midiOut = nullptr;
    const float* arpeggio = nullptr;
    const float* transpose = nullptr;
    const float* metronome = nullptr;
    SavedTheme saved;
    PendingTheme pending;
    char playingPath[kMaxAnsweredPathBytes] = {};  // audio thread: the file of the theme that plays
};

const void* Feature(const LV2_Feature* const* features, const char* uri) {
    for (; features != nullptr && *features != nullptr; ++features) {
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    }
    return nullptr;
}

std::optional<double> Number(const Uris& uris, const LV2_Atom* atom) {
    if (atom == nullptr) return std::nullopt;
    if (atom->type == uris.atomFloat) return reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
    if (atom->type == uris.atomDouble) return reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
    if (atom->type == uris.atomInt) return reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
    if (atom->type == uris.atomLong)
        return static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
    return std::nullopt;
}

HostPosition ReadPosition(const Uris& uris, const LV2_Atom_Object* object) {
    const LV2_Atom* speed = nullptr;
    const LV2_Atom* bpm = nullptr;
    const LV2_Atom* beatsPerBar = nullptr;
    const LV2_Atom* bar = nullptr;
    const LV2_Atom* barBeat = nullptr;
    const LV2_Atom* beat = nullptr;
    lv2_atom_object_get(object, uris.timeSpeed, &speed, uris.timeBeatsPerMinute, &bpm,
                        uris.timeBeatsPerBar, &beatsPerBar, uris.timeBar, &bar, uris.timeBarBeat,
                        &barBeat, uris.timeBeat, &beat, 0);
    HostPosition position;
    position.speed = Number(uris, speed);
    position.beatsPerMinute = Number(uris, bpm);
    position.beatsPerBar = Number(uris, beatsPerBar);
    if (const auto value = Number(uris, bar)) position.bar = static_cast<std::int64_t>(std::floor(*value));
    position.barBeat = Number(uris, barBeat);
    position.beat = Number(uris, beat);
    return position;
}

// Audio thread. A patch:Set of the theme file: its path goes to the worker, which reads it.
void TakePatchSet(Plugin& plugin, const LV2_Atom_Object* object) {
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(object, plugin.uris.patchProperty, &property, plugin.uris.patchValue,
                        &value, 0);
    if (property == nullptr || property->type != plugin.uris.atomUrid ||
        reinterpret_cast<const LV2_Atom_URID*>(property)->body != plugin.uris.themeFile)
        return;
    if (value == nullptr || (value->type != plugin.uris.atomPath && value->type != plugin.uris.atomString) ||
        value->size == 0 || value->size > kMaxPathBytes)
        return;
    if (plugin.schedule == nullptr) {
        lv2_log_warning(&plugin.logger, "sorvanta: the host has no worker; the theme file is not read\n");
        return;
    }
    plugin.schedule->schedule_work(plugin.schedule->handle, value->size, LV2_ATOM_BODY_CONST(value));
}

// Audio thread. Tells the host which file the theme came from (a patch:Set of the file
// parameter, for its display), at `frame` of the block; nothing when the output has no room.
void AnnouncePath(Plugin& plugin, std::int64_t frame) {
    LV2_Atom_Forge* forge = plugin.player.sink.forge;
    const auto length = static_cast<std::uint32_t>(strnlen(plugin.playingPath, sizeof plugin.playingPath));
    if (forge == nullptr || length == 0) return;
    // The event whole or not at all: its headers take well under 128 bytes.
    if (forge->offset + 128 + length > forge->size) return;
    const Uris& uris = plugin.uris;
    const std::int64_t at = std::max(frame, plugin.player.cursor - plugin.player.blockStart);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(forge, at);
    lv2_atom_forge_object(forge, &object, 0, uris.patchSet);
    lv2_atom_forge_key(forge, uris.patchProperty);
    lv2_atom_forge_urid(forge, uris.themeFile);
    lv2_atom_forge_key(forge, uris.patchValue);
    lv2_atom_forge_path(forge, plugin.playingPath, length);
    lv2_atom_forge_pop(forge, &object);
}

// Audio thread. A patch:Get of the file parameter, or of every parameter.
void TakePatchGet(Plugin& plugin, const LV2_Atom_Object* object, std::int64_t frame) {
    const LV2_Atom* property = nullptr;
    lv2_atom_object_get(object, plugin.uris.patchProperty, &property, 0);
    if (property != nullptr && (property->type != plugin.uris.atomUrid ||
                                reinterpret_cast<const LV2_Atom_URID*>(property)->body != plugin.uris.themeFile))
        return;
    AnnouncePath(plugin, frame);
}

// Audio thread: the host's control ports as they stand for this run.
PluginControls ReadControls(const Plugin& plugin) {
    PluginControls controls;
    if (plugin.arpeggio != nullptr) controls.arpeggio = *plugin.arpeggio > 0.5f;
    if (plugin.metronome != nullptr) controls.metronome = *plugin.metronome > 0.5f;
    if (plugin.transpose != nullptr && std::isfinite(*plugin.transpose)) {
        const long steps = std::lround(*plugin.transpose);
        controls.transpose = static_cast<int>(std::clamp<long>(steps, -kMaxTranspose, kMaxTranspose));
    }
    return controls;
}

LV2_Handle Instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(Feature(features, LV2_URID__map)));
    if (map == nullptr) return nullptr;
    auto* plugin = new (std::nothrow) Plugin;
    if (plugin == nullptr) return nullptr;
    plugin->map = map;
    plugin->schedule =
        static_cast<LV2_Worker_Schedule*>(const_cast<void*>(Feature(features, LV2_WORKER__schedule)));
    lv2_log_logger_init(&plugin->logger, map,
                        static_cast<LV2_Log_Log*>(const_cast<void*>(Feature(features, LV2_LOG__log))));
    plugin->uris = MapUris(map);
    lv2_atom_forge_init(&plugin->forge, map);
    plugin->player.sink.midiEvent = plugin->uris.midiEvent;
    OpenPlayer(plugin->player, sampleRate);
    plugin->saved.doc = plugin->player.theme;
    return plugin;
}

void ConnectPort(LV2_Handle instance, std::uint32_t port, void* data) {
    Plugin& plugin = *static_cast<Plugin*>(instance);
    switch (port) {
        case kControlIn: plugin.controlIn = static_cast<const LV2_Atom_Sequence*>(data); break;
        case kMidiOut: plugin.midiOut = static_cast<LV2_Atom_Sequence*>(data); break;
        case kArpeggioPort: plugin.arpeggio = static_cast<const float*>(data); break;
        case kTransposePort: plugin.transpose = static_cast<const float*>(data); break;
        case kMetronomePort: plugin.metronome = static_cast<const float*>(data); break;
        default: break;
    }
}

void Activate(LV2_Handle instance) {
    ResetPlayer(static_cast<Plugin*>(instance)->player);
}

void Run(LV2_Handle instance, std::uint32_t frames) {
    Plugin& plugin = *static_cast<Plugin*>(instance);
    PluginPlayer& player = plugin.player;
    LV2_Atom_Forge* forge = nullptr;
    if (plugin.midiOut != nullptr) {
        const std::uint32_t capacity = plugin.midiOut->atom.size;
        lv2_atom_forge_set_buffer(&plugin.forge, reinterpret_cast<std::uint8_t*>(plugin.midiOut),
                                  capacity);
        if (lv2_atom_forge_sequence_head(&plugin.forge, &plugin.sequence, 0) != 0) forge = &plugin.forge;
    }
    BeginBlock(player, forge);
    if (plugin.pending.ready.exchange(false, std::memory_order_acquire)) {
        std::memcpy(plugin.playingPath, plugin.pending.theme.path, sizeof plugin.playingPath);
        AnnouncePath(plugin, 0);
        SetTheme(player, 0, plugin.pending.theme.doc);
    }
    SetControls(player, 0, ReadControls(plugin));

    if (plugin.controlIn != nullptr) {
        LV2_ATOM_SEQUENCE_FOREACH(plugin.controlIn, event) {
            const std::int64_t at = std::clamp<std::int64_t>(event->time.frames, 0, frames);
            if (event->body.type != plugin.uris.atomObject && event->body.type != plugin.uris.atomBlank)
                continue;  // MIDI in is not played
            PlayUntil(player, at);
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            if (object->body.otype == plugin.uris.timePosition) {
                TakeHostPosition(player, at, ReadPosition(plugin.uris, object));
            } else if (object->body.otype == plugin.uris.patchSet) {
                TakePatchSet(plugin, object);
            } else if (object->body.otype == plugin.uris.patchGet) {
                TakePatchGet(plugin, object, at);
            }
        }
    }
    EndBlock(player, frames);
    if (forge != nullptr) lv2_atom_forge_pop(forge, &plugin.sequence);
}

void Cleanup(LV2_Handle instance) {
    auto* plugin = static_cast<Plugin*>(instance);
    ClosePlayer(plugin->player);
    delete plugin;
}

// Worker thread. Reads the theme file whose path run() passed on.
LV2_Worker_Status Work(LV2_Handle instance, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data) {
    Plugin& plugin = *static_cast<Plugin*>(instance);
    const auto* bytes = static_cast<const char*>(data);
    const std::string path(bytes, strnlen(bytes, size));
    ThemeDocument doc;
    if (path.empty() || !ReadThemeFile(path, doc)) {
        lv2_log_error(&plugin.logger, "sorvanta: cannot read theme '%s'\n", path.c_str());
        return LV2_WORKER_ERR_UNKNOWN;
    }
    doc.themeName = nullptr;
    {
        std::lock_guard lock(plugin.saved.mutex);
        plugin.saved.doc = doc;
        plugin.saved.path = path;
    }
    ThemeAnswer answer{doc, {}};
    if (path.size() < sizeof answer.path) std::memcpy(answer.path, path.c_str(), path.size() + 1);
    return respond(handle, sizeof answer, &answer);
}

// Audio thread, after a run(): the next run() plays the theme from its first frame.
LV2_Worker_Status WorkResponse(LV2_Handle instance, std::uint32_t size, const void* data) {
    Plugin& plugin = *static_cast<Plugin*>(instance);
    if (size != sizeof(ThemeAnswer)) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(static_cast<void*>(&plugin.pending.theme), data, sizeof(ThemeAnswer));
    plugin.pending.ready.store(true, std::memory_order_release);
    return LV2_WORKER_SUCCESS;
}

LV2_State_Status Save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                      std::uint32_t, const LV2_Feature* const* features) {
    Plugin& plugin = *static_cast<Plugin*>(instance);
    std::string text;
    std::string path;
    {
        std::lock_guard lock(plugin.saved.mutex);
        text = ThemeFileText(plugin.saved.doc);
        path = plugin.saved.path;
    }
    const std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    LV2_State_Status status =
        store(handle, plugin.uris.themeText, text.c_str(), text.size() + 1, plugin.uris.atomString, flags);
    // The file's name, for a host that shows it; the theme itself is in the text above.
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(Feature(features, LV2_STATE__mapPath));
    if (status == LV2_STATE_SUCCESS && mapPath != nullptr && !path.empty()) {
        char* abstract = mapPath->abstract_path(mapPath->handle, path.c_str());
        if (abstract != nullptr) {
            status = store(handle, plugin.uris.themeFile, abstract, std::strlen(abstract) + 1,
                           plugin.uris.atomPath, flags);
            const auto* freePath = static_cast<const LV2_State_Free_Path*>(Feature(features, LV2_STATE__freePath));
            if (freePath != nullptr) {
                freePath->free_path(freePath->handle, abstract);
            } else {
                std::free(abstract);
            }
        }
    }
    return status;
}

LV2_State_Status Restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle handle, std::uint32_t, const LV2_Feature* const* features) {
    Plugin& plugin = *static_cast<Plugin*>(instance);
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* value = retrieve(handle, plugin.uris.themeText, &size, &type, &flags);
    if (value == nullptr || type != plugin.uris.atomString) return LV2_STATE_SUCCESS;  // keeps its theme
    const auto* bytes = static_cast<const char*>(value);
    const ThemeDocument doc = ReadThemeText(std::string_view(bytes, strnlen(bytes, size)));
    // The file's name, only to show it: the theme is the text above, whether the file is there
    // or not.
    std::string path;
    const void* fileValue = retrieve(handle, plugin.uris.themeFile, &size, &type, &flags);
    const auto* mapPath = static_cast<const LV2_State_Map_Path*>(Feature(features, LV2_STATE__mapPath));
    if (fileValue != nullptr && type == plugin.uris.atomPath && mapPath != nullptr) {
        const auto* abstract = static_cast<const char*>(fileValue);
        char* absolute = mapPath->absolute_path(mapPath->handle, std::string(abstract, strnlen(abstract, size)).c_str());
        if (absolute != nullptr) {
            path = absolute;
            const auto* freePath = static_cast<const LV2_State_Free_Path*>(Feature(features, LV2_STATE__freePath));
            if (freePath != nullptr) {
                freePath->free_path(freePath->handle, absolute);
            } else {
                std::free(absolute);
            }
        }
    }
    {
        std::lock_guard lock(plugin.saved.mutex);
        plugin.saved.doc = doc;
        plugin.saved.path = path;
    }
    plugin.pending.theme.doc = doc;
    std::memset(plugin.pending.theme.path, 0, sizeof plugin.pending.theme.path);
    if (path.size() < sizeof plugin.pending.theme.path)
        std::memcpy(plugin.pending.theme.path, path.c_str(), path.size());
    plugin.pending.ready.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
}

const void* ExtensionData(const char* uri) {
    static const LV2_State_Interface state = {Save, Restore};
    static const LV2_Worker_Interface worker = {Work, WorkResponse, nullptr};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &worker;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {kPluginUri, Instantiate, ConnectPort, Activate, Run, nullptr,
                                    Cleanup,    ExtensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
