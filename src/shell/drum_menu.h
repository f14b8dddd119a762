// The drums in the window's right-click menu: "ドラム", a sub-menu of the grooves of the current
// meter, "なし" and the drum volume.
#pragma once

#include <vector>

#include "shell/context_menu.h"

struct Engine;

// Window thread. The "ドラム" item; none when no grooves were read at start.
std::vector<ContextMenuItem> DrumMenuItems(Engine& engine);
