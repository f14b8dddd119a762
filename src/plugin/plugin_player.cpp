#include "plugin/plugin_player.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "audio/thread_annotations.h"
#include "playback/control.h"
#include "playback/edits.h"
#include "playback/metronome.h"
#include "playback/playback_lock.h"
#include "themefile/theme_file.h"

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// The engine's clock inside the host: nanoseconds counted from the plug-in's first frame, from
// 1 s on (a due time of 0 would mean "now" to the output).
constexpr double kClockOriginNs = 1e9;

std::int64_t FrameNs(const PluginPlayer& player, std::int64_t frame) {
    return std::llround(kClockOriginNs + static_cast<double>(frame) * 1e9 /
                                             player.transport.sampleRate);
}

// The frame whose span holds the time `ns`.
std::int64_t NsFrame(const PluginPlayer& player, std::int64_t ns) {
    return static_cast<std::int64_t>(std::floor((static_cast<double>(ns) - kClockOriginNs) *
                                                player.transport.sampleRate / 1e9));
}

int PatternSteps(PluginPlayer& player) {
    const PlaybackLockHold locked(player.engine);
    return player.engine.pattern.steps;
}

// Ticks a bar in the current mode; 0 when the theme has none (no meter pattern).
int TicksPerBar(PluginPlayer& player) {
    return player.controls.arpeggio ? PatternSteps(player) : 2;
}

// Messages from now on go at `frame` (absolute), or at the cursor when that is later.
void MoveCursor(PluginPlayer& player, std::int64_t frame) {
    player.cursor = std::max(player.cursor, frame);
    player.sink.frame = player.cursor - player.blockStart;
}

// The metronome spaces its beats by the armed period times this scale: the host's tick period
// over the period the engine armed from the theme's tempo.
void UpdatePeriodScale(PluginPlayer& player) {
    const int ticksPerBar = TicksPerBar(player);
    const int periodMs = player.timer.periodMs();
    if (ticksPerBar < 1 || periodMs < 1 || !Rolling(player.transport)) return;
    const double tickFrames =
        FramesPerBeat(player.transport) * player.transport.beatsPerBar / ticksPerBar;
    const double tickNs = tickFrames * 1e9 / player.transport.sampleRate;
    player.timer.SetPeriodScale(tickNs / (periodMs * 1e6));
}

// Runs the engine's tick as `tick` of the host's bars, at `frame`. The counters are set from
// the bar first: in steady play they already hold these values; after a mode change they
// follow the host's bars.
void FireTick(PluginPlayer& player, BarTick tick, std::int64_t frame, int ticksPerBar) {
    const LoopPlace place = PlaceInLoop(tick, player.controls.arpeggio, ticksPerBar);
    {
        const PlaybackLockHold locked(player.engine);
        player.engine.counters.slot = place.slot;
        player.engine.counters.step = place.step;
    }
    player.timer.FireTickAt(FrameNs(player, frame));
}

// Plays the pass from its start up to the tick before `ticks` without a sound, so that from
// there on the engine sends what it sends on a first pass after Play (the releases of the
// previous slot, the arpeggio's low notes still held); then forgets what it "struck".
void WindSilently(PluginPlayer& player, int ticks, int ticksPerBar) {
    player.sink.muted = true;
    for (int k = 0; k < ticks; ++k) {
        FireTick(player, BarTick{k / ticksPerBar, k % ticksPerBar}, player.cursor, ticksPerBar);
    }
    {
        const PlaybackLockHold locked(player.engine);
        DropPendingClicks(player.engine);
    }
    {
        const CheckedLockHold lock(player.engine.midi.mutex);
        player.engine.midi.sounding = SoundingNotes{};
    }
    player.sink.muted = false;
}

// Play at the host's place, which the transport's anchor holds: what sounds is released, the
// program changes go out, and the tick whose step holds the place sounds at once (on its own
// frame when the place is its start).
void PlayFromAnchor(PluginPlayer& player) {
    MoveCursor(player, player.transport.anchorFrame);
    StartPlayback(player.engine, player.controls.arpeggio);
    player.playing = true;
    UpdatePeriodScale(player);
    const int ticksPerBar = TicksPerBar(player);
    if (ticksPerBar < 1) return;
    bool inside = false;
    player.nextTick = TickAtAnchor(player.transport, ticksPerBar, inside);
    player.earliestTick = player.transport.anchorFrame;
    const LoopPlace place = PlaceInLoop(player.nextTick, player.controls.arpeggio, ticksPerBar);
    WindSilently(player, place.tickInPass, ticksPerBar);
}

void Stop(PluginPlayer& player) {
    StopPlayback(player.engine);
    player.playing = false;
}

// Counting on to `frame` without a word from the host: the anchor moves there.
void AnchorAt(PluginPlayer& player, std::int64_t frame) {
    TakePosition(player.transport, frame, HostPosition{});
}

}  // namespace

int TransposedKey(const ThemeDocument& theme, int transpose) {
    const int key = TextToInt(theme.key);
    if (key < 0 || key > 23) return key;
    const int base = key < 12 ? 0 : 12;
    return base + ((key - base + transpose) % 12 + 12) % 12;
}

void OpenPlayer(PluginPlayer& player, double sampleRate) {
    player.transport.sampleRate = sampleRate > 0 ? sampleRate : 48000;
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(MakeAtomMidiBackend(player.sink));
    MidiOutOpen(player.engine.midi, std::move(backends));
    SetTheme(player, 0, ReadThemeText(DefaultThemeText()));
}

void ClosePlayer(PluginPlayer& player) {
    if (player.playing) Stop(player);
    MidiOutClose(player.engine.midi);
}

void ResetPlayer(PluginPlayer& player) {
    player.sink.forge = nullptr;
    if (player.playing) Stop(player);
    const double sampleRate = player.transport.sampleRate;
    player.transport = HostTransport{};
    player.transport.sampleRate = sampleRate;
    player.transport.anchorFrame = player.blockStart;
}

void BeginBlock(PluginPlayer& player, LV2_Atom_Forge* forge) {
    player.sink.forge = forge;
    player.cursor = player.blockStart;
    player.sink.frame = 0;
}

void PlayUntil(PluginPlayer& player, std::int64_t frame) {
    const std::int64_t end = player.blockStart + frame;
    for (;;) {
        const int ticksPerBar = player.playing ? TicksPerBar(player) : 0;
        std::int64_t tickFrame = kNever;
        if (ticksPerBar > 0 && player.timer.armed()) {
            tickFrame = std::max(TickFrame(player.transport, player.nextTick, ticksPerBar),
                                 player.earliestTick);
        }
        const std::int64_t shotNs = player.timer.NextOneShotNs();
        const std::int64_t shotFrame = shotNs < 0 ? kNever : NsFrame(player, shotNs);
        const std::int64_t at = std::max(std::min(tickFrame, shotFrame), player.cursor);
        if (at >= end) break;
        MoveCursor(player, at);
        if (shotFrame <= tickFrame) {
            // Clicks fire before a tick of the same frame, as between two ticks; every one due
            // within this frame's span goes (the earliest at least, whatever the rounding).
            player.timer.AdvanceTo(std::max(shotNs, FrameNs(player, at + 1) - 1));
        } else {
            FireTick(player, player.nextTick, at, ticksPerBar);
            player.nextTick = NextTick(player.nextTick, ticksPerBar);
        }
    }
}

void TakeHostPosition(PluginPlayer& player, std::int64_t frame, const HostPosition& position) {
    const std::int64_t now = player.blockStart + frame;
    MoveCursor(player, now);
    const bool jump = TakePosition(player.transport, now, position);
    if (!Rolling(player.transport)) {
        if (player.playing) Stop(player);
        return;
    }
    if (!player.playing || jump) {
        PlayFromAnchor(player);
        return;
    }
    // The tempo changed, or the host only said where it is: the next tick stays the next.
    player.earliestTick = now;
    UpdatePeriodScale(player);
}

void SetControls(PluginPlayer& player, std::int64_t frame, const PluginControls& controls) {
    if (controls == player.controls) return;
    const std::int64_t now = player.blockStart + frame;
    MoveCursor(player, now);
    if (controls.transpose != player.controls.transpose) {
        player.controls.transpose = controls.transpose;
        ApplyKey(player.engine, TransposedKey(player.theme, controls.transpose));
    }
    if (controls.metronome != player.controls.metronome) {
        player.controls.metronome = controls.metronome;
        SetMetronome(player.engine, controls.metronome);
    }
    if (controls.arpeggio != player.controls.arpeggio) {
        player.controls.arpeggio = controls.arpeggio;
        if (!player.playing) {
            CopyCheckBox(player.engine, controls.arpeggio);
            return;
        }
        ToggleArpeggio(player.engine, controls.arpeggio);
        UpdatePeriodScale(player);
        const int ticksPerBar = TicksPerBar(player);
        if (ticksPerBar < 1) return;
        // The new mode's grid from here: its next tick on the host's bars.
        AnchorAt(player, now);
        bool inside = false;
        player.nextTick = TickAtAnchor(player.transport, ticksPerBar, inside);
        if (inside) player.nextTick = NextTick(player.nextTick, ticksPerBar);
        player.earliestTick = now;
    }
}

void SetTheme(PluginPlayer& player, std::int64_t frame, const ThemeDocument& theme) {
    const std::int64_t now = player.blockStart + frame;
    MoveCursor(player, now);
    player.theme = theme;
    player.theme.themeName = nullptr;
    ThemeDocument fresh = player.theme;
    WriteNumber(fresh.key, TransposedKey(theme, player.controls.transpose));
    ReplaceDocument(player.engine, fresh);
    CopyCheckBox(player.engine, player.controls.arpeggio);
    if (!player.playing) return;
    AnchorAt(player, now);
    PlayFromAnchor(player);
}

void EndBlock(PluginPlayer& player, std::uint32_t frames) {
    PlayUntil(player, frames);
    player.blockStart += frames;
    player.sink.forge = nullptr;
}
