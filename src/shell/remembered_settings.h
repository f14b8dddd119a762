// The choices of the additions kept between runs: the metronome, the drum groove and its volume,
// the count-in, the practice ramp, the keys that follow the chord. They live in $XDG_CONFIG_HOME/sorvanta/settings.ini (~/.config when that is not
// an absolute path), through Qt's settings class, never in the theme file. A file that cannot be
// read or parsed leaves every choice at its default and says so in one line on stderr.
#pragma once

#include <QString>

#include "rules/cell_tooltips.h"

struct Engine;

// Window thread. The settings file's path.
QString RememberedSettingsPath();
// Window thread, once at start, after the grooves are read: applies what the file holds. A groove
// name the library lacks means no groove; numbers out of range are clamped. A file that cannot be
// read, or holds anything but these choices, changes nothing and is named in one line on stderr.
// (Qt keeps a file it parsed for the rest of the run, so a second call may not see it anew.)
// Returns the tooltips' way of naming chords (the window's to keep): the names by default and for
// a value out of range.
ChordNaming LoadRememberedSettings(Engine& engine);
// Window thread, after a choice in the menu: writes the choices as they now stand.
void SaveRememberedSettings(Engine& engine);

// Window thread, after a choice in the menu: writes that choice alone.
void RememberChordNaming(ChordNaming naming);
