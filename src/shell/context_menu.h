// The main window's right-click menu on its background, built from a list of items so that each
// feature adds its own entry (a plain command, a checkable switch, or a sub-menu of such items).
#pragma once

#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QWidget;

struct ContextMenuItem {
    const char* text;  // UTF-8
    bool enabled = true;
    bool checkable = false;
    bool checked = false;                      // checkable items only: the state shown
    std::function<void(bool checked)> chosen = {};  // runs once the menu has closed
    std::vector<ContextMenuItem> subItems = {};     // not empty: the item opens this sub-menu
    bool separatorBefore = false;                   // a line above the item
    std::string ownText = {};                       // UTF-8, shown instead of `text` when not empty
    std::function<void()> hovered = {};  // runs while the menu is open, when the item is hovered
    std::function<void()> closed = {};   // sub-menus: runs each time the sub-menu closes
};

// Window thread. A menu of `items` in their order; each action's data is its number counting the
// items depth first (with no sub-menu, its index in `items`).
std::unique_ptr<QMenu> BuildContextMenu(QWidget* owner, const std::vector<ContextMenuItem>& items);

// Window thread. Shows the menu of `items` at `globalPosition` and waits in its event loop until
// it closes; then runs the chosen item's `chosen` with the state its action ended in. Returns
// whether an item was chosen.
bool RunContextMenu(QWidget* owner, const std::vector<ContextMenuItem>& items,
                    QPoint globalPosition);
