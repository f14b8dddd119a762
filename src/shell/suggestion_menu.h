// "候補" in a chord cell's own right-click menu: the codes that could fill the slot, best first.
// Hovering an entry sounds its chord on the preview channel, as the chord dialog's choices do,
// until the next hover or the sub-menu's closing.
#pragma once

#include <functional>
#include <string>

#include "shell/context_menu.h"

struct Engine;

// Window thread. The sub-menu for the chord cell of playing position `position` (0-15);
// `choose` runs with the chosen code once the menu has closed.
ContextMenuItem SuggestionMenuItem(Engine& engine, int position,
                                   const std::function<void(const std::string& code)>& choose);
