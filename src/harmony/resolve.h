// Turning the sixteen chord codes into chord notes, note counts, bass notes and inversions.
#pragma once

#include <string_view>

#include "harmony/chord_code.h"

struct Engine;

// Any thread. Puts the chord (all zeros for no chord) into the slot as the reading says: chord
// and count always, bass and inversion only for an inversion digit.
void ApplyCodeReading(const ChordCodeReading& reading, const DegreeChord& chord,
                      ResolvedSlot& slot);

// Window thread (under the playback lock while a timer may run). Replaces the resolved slot at
// playing position 0-15: chord and count always, bass and inversion only for an inversion digit.
void ResolveSlot(Engine& engine, int position, std::string_view code);
// Window thread (under the playback lock). BuildKeyTables(key), then ResolveSlot for p = 0..15.
void ResolveProgression(Engine& engine);
