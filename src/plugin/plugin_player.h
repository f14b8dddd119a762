// The engine inside a plug-in host: the same Engine, Play, Stop, edits and ticks as the window,
// with the ticks fired at the frames of the host's bars instead of by a timer thread, and every
// message written into the host's output sequence at its frame.
//
// Threads: everything here runs on the host's audio thread (run(), and the work response it
// applies), except OpenPlayer and ClosePlayer (instantiate and cleanup). The engine's locks are
// then taken by that one thread alone, so they never wait. Nothing here allocates after
// OpenPlayer or touches a file.
#pragma once

#include <cstdint>
#include <string_view>

#include "document/theme_document.h"
#include "playback/engine.h"
#include "playback/manual_timer.h"
#include "plugin/atom_midi_out.h"
#include "playback/host_transport.h"

// The plug-in's controls.
struct PluginControls {
    bool arpeggio = false;
    int transpose = 0;  // semitones added to the theme's key, in its own mode (major or minor)
    bool metronome = false;
    bool operator==(const PluginControls&) const = default;
};

struct PluginPlayer {
    PluginPlayer() : engine(timer) {}
    PluginPlayer(const PluginPlayer&) = delete;
    PluginPlayer& operator=(const PluginPlayer&) = delete;

    ManualTimer timer;  // fired at the frames of the host's bars
    AtomMidiSink sink;  // declared before the engine: the back end in engine.midi points here
    Engine engine;
    ThemeDocument theme;  // as opened, before the transpose
    PluginControls controls;
    HostTransport transport;
    bool playing = false;          // the host rolls and Play was run
    std::int64_t blockStart = 0;   // the plug-in's frame count at the start of this block
    std::int64_t cursor = 0;       // the frame the last message went at; never goes back
    BarTick nextTick;              // the tick to fire next
    std::int64_t earliestTick = 0;  // no tick fires before this frame: the host's last place
};

// The theme a new instance plays: the shipped example "I-V-vi-IV pop loop in C major",
// compiled in (the build makes default_theme.cpp from the example's file).
std::string_view DefaultThemeText();

// instantiate. Opens the engine's output over the sink and takes the default theme.
void OpenPlayer(PluginPlayer& player, double sampleRate);
// cleanup.
void ClosePlayer(PluginPlayer& player);
// activate (the instantiation class: no run() meanwhile). Forgets what played and the host's
// transport, as a new instance: playback starts again at the host's next rolling position. The
// output's releases go nowhere (there is no output outside run()); the theme and controls stay.
void ResetPlayer(PluginPlayer& player);

// Audio thread: the host's output for this block (null: none connected).
void BeginBlock(PluginPlayer& player, LV2_Atom_Forge* forge);
// Audio thread: fires every tick and click that falls before `frame` of this block.
void PlayUntil(PluginPlayer& player, std::int64_t frame);
// Audio thread: a time:Position at `frame` of this block (after PlayUntil(frame)). Rolling
// starts playback at the slot and step of the position; a jump while rolling releases what
// sounds and goes on from the new place; Stop releases everything.
void TakeHostPosition(PluginPlayer& player, std::int64_t frame, const HostPosition& position);
// Audio thread: the controls as the host set them, at `frame` of this block; each change acts
// as the same edit in the window (the same reset, the rebuild), and the next tick is the one
// the host's place names in the mode now chosen.
void SetControls(PluginPlayer& player, std::int64_t frame, const PluginControls& controls);
// Audio thread: a theme opened or restored, at `frame` of this block. While rolling, what sounds
// is released and playback starts again from the host's place.
void SetTheme(PluginPlayer& player, std::int64_t frame, const ThemeDocument& theme);
// Audio thread: plays to the end of the block and counts its frames.
void EndBlock(PluginPlayer& player, std::uint32_t frames);

// The theme's key moved by `transpose` semitones within its mode; a key outside 0-23 stays.
int TransposedKey(const ThemeDocument& theme, int transpose);
