/*
 * Turns a list of item descriptions into a Qt menu and runs the callback of the chosen one.
 * AddItems and ItemNumbered walk the list in the same depth-first order, and the number kept in an
 * action's data is the link from the action back to its item. The list must therefore stay
 * unchanged from building the menu to looking up the choice.
 */
#include "shell/context_menu.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace {

// Window thread. Adds `items` to `menu`, numbering the actions from `next` on, depth first.
void AddItems(QMenu* menu, const std::vector<ContextMenuItem>& items, int& next) {
    for (const ContextMenuItem& item : items) {
        if (item.separatorBefore) menu->addSeparator();
        const QString text = item.ownText.empty() ? QString::fromUtf8(item.text)
                                                  : QString::fromStdString(item.ownText);
        if (!item.subItems.empty()) {
            QMenu* sub = menu->addMenu(text);
            sub->setEnabled(item.enabled);
            if (item.closed) QObject::connect(sub, &QMenu::aboutToHide, sub, item.closed);
            AddItems(sub, item.subItems, next);
            // An item with a sub-menu takes no number itself: A, B with C and D inside, then E are
            // numbered A 0, C 1, D 2, E 3.
            continue;
        }
        QAction* action = menu->addAction(text);
        if (item.hovered) QObject::connect(action, &QAction::hovered, action, item.hovered);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checkable);
        action->setChecked(item.checkable && item.checked);
        action->setData(next++);
    }
}

// Window thread. The item that AddItems numbered `number`, counting down from it; null when none.
const ContextMenuItem* ItemNumbered(const std::vector<ContextMenuItem>& items, int& number) {
    // The count is shared by reference with the nested calls. Looking for 2 in A, B (C, D), E: A
    // lowers it to 1, C to 0, and D matches.
    for (const ContextMenuItem& item : items) {
        if (!item.subItems.empty()) {
            if (const ContextMenuItem* found = ItemNumbered(item.subItems, number)) return found;
        } else if (number-- == 0) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<QMenu> BuildContextMenu(QWidget* owner, const std::vector<ContextMenuItem>& items) {
    auto menu = std::make_unique<QMenu>(owner);
    int next = 0;
    AddItems(menu.get(), items, next);
    return menu;
}

bool RunContextMenu(QWidget* owner, const std::vector<ContextMenuItem>& items,
                    QPoint globalPosition) {
    const std::unique_ptr<QMenu> menu = BuildContextMenu(owner, items);
    const QAction* chosen = menu->exec(globalPosition);
    // exec gives null when the menu closes without a choice.
    if (chosen == nullptr) return false;
    int number = chosen->data().toInt();
    const ContextMenuItem* item = number < 0 ? nullptr : ItemNumbered(items, number);
    if (item == nullptr) return false;
    // Qt has already toggled a checkable action by now, so choosing a checked item passes false.
    if (item->chosen) item->chosen(chosen->isChecked());
    return true;
}
