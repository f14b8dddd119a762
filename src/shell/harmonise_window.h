// "演奏に和音を付ける…" in the takes' part of the right-click menu: a small window with the three
// best progressions for the last take in the theme's key, and beside them the three in the key
// found from the take when that is another; each can be heard under the take and applied.
#pragma once

#include <functional>
#include <vector>

#include "document/theme_document.h"
#include "shell/context_menu.h"

struct Engine;
class QWidget;

// Window thread. The item, enabled when there is a take (none where the engine keeps no takes, as
// the takes' other items); `apply` runs with a copy of the document that holds the chosen key and
// codes, once the window has closed.
std::vector<ContextMenuItem> HarmoniseMenuItems(
    Engine& engine, QWidget* owner, std::function<void(const ThemeDocument& chosen)> apply);
// Window thread. The window for the last take (the one still running while playing); a take with
// no played note shows a message instead.
void HarmoniseTakeCommand(Engine& engine, QWidget* owner,
                          const std::function<void(const ThemeDocument& chosen)>& apply);
