// The drums in the window's right-click menu: "ドラム", a sub-menu of the grooves of the current
// meter, "なし" and the drum volume; and "カウントイン", the count-in's measures.
#pragma once

#include <vector>

#include "shell/context_menu.h"

struct Engine;

// Window thread. The "ドラム" item; none when no grooves were read at start.
std::vector<ContextMenuItem> DrumMenuItems(Engine& engine);
// Window thread. The "カウントイン" item: なし, 1 小節 or 2 小節 from the next Play on.
ContextMenuItem CountInMenuItem(Engine& engine);
