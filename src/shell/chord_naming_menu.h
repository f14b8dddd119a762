// The right-click menu's "和音の表記": how the chord cells' tooltips name their chords (the names,
// Roman numerals in the key, or the names for a B♭, E♭ or F instrument), kept between runs.
#pragma once

#include <functional>

#include "rules/cell_tooltips.h"
#include "shell/context_menu.h"

// Window thread. The "和音の表記" item with `current` checked; `chosen` gets the choice.
ContextMenuItem ChordNamingMenuItem(ChordNaming current, std::function<void(ChordNaming)> chosen);
