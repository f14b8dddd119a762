// The loop range in a chord cell's own right-click menu: "ここからループ", "ここまでループ" and
// "全体をループ". Other helpers of a chord cell add their items to the same list.
#pragma once

#include <functional>
#include <vector>

#include "shell/context_menu.h"

struct Engine;

// Window thread. The items for the chord cell of playing position `position` (0-15); `changed`
// runs after an item has set the range (the window repaints its mark).
std::vector<ContextMenuItem> LoopMenuItems(Engine& engine, int position,
                                           const std::function<void()>& changed);
