// Playback control: start, stop and re-arm the one periodic timer.
#pragma once

#include "document/theme_document.h"
#include "playback/wire_program.h"

struct Engine;

inline constexpr unsigned WM_USER = 0x0400;
// The private window message whose handler is StopPlayback. Always sent synchronously from the
// window thread, so StopPlayback has finished when the sender goes on.
inline constexpr unsigned WM_STOPPLAYBACK = WM_USER + 10;  // 1034

// Window thread. Every main-window command first mirrors the check box into `arpeggio`.
void CopyCheckBox(Engine& engine, bool arpeggioChecked);

// Window thread. Runs the handler of `message` at once (WM_STOPPLAYBACK: StopPlayback).
void SendWindowMessage(Engine& engine, unsigned message);

// Window thread. Stops any playback, rebuilds from the document (SetPitchFrame, ResolveProgression,
// StepPeriod, VoiceProgression), copies the check box into `arpeggio`, sends the program changes of
// the treble and then the bass part, arms the tick of the check box's mode and sets `playing`.
// Without a step period no timer is armed, and `playing` still becomes 1.
void StartPlayback(Engine& engine, bool arpeggioChecked);
// Window thread; the handler of WM_STOPPLAYBACK. Kills the timer (without the lock), zeroes the
// counters under the lock, clears `playing`, resets the MIDI output.
void StopPlayback(Engine& engine);
// Window thread. Kills the timer, recomputes the step period and, only while playing, arms the
// tick of the check box's mode again. `slot`, `step` and `previousSlot` stay.
void RearmTimer(Engine& engine, bool arpeggioChecked);
// Window thread. The arming step shared by StartPlayback, RearmTimer and the meter edit: from
// `periodMs` (the step period), arms ArpeggioTick at the arpeggio step period or BlockTick at it.
void ArmTimer(Engine& engine, bool arpeggioChecked);
// Window thread, playing. Arms the tick of the mode again with its first tick at `firstNs`
// (CLOCK_MONOTONIC, to the timer's millisecond; at least 1 ms from now), for playback on another
// clock (playback/follow_tick.h), whose ticks set each period after themselves.
void ArmTimerFirstAt(Engine& engine, bool arpeggioChecked, std::int64_t firstNs);
