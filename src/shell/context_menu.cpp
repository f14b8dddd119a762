#include "shell/context_menu.h"

#include <QAction>
#include <QMenu>
#include <QString>

std::unique_ptr<QMenu> BuildContextMenu(QWidget* owner, const std::vector<ContextMenuItem>& items) {
    auto menu = std::make_unique<QMenu>(owner);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ContextMenuItem& item = items[i];
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setEnabled(item.enabled);
        action->setCheckable(item.checkable);
        action->setChecked(item.checkable && item.checked);
        action->setData(static_cast<int>(i));
    }
    return menu;
}

bool RunContextMenu(QWidget* owner, const std::vector<ContextMenuItem>& items,
                    QPoint globalPosition) {
    const std::unique_ptr<QMenu> menu = BuildContextMenu(owner, items);
    const QAction* chosen = menu->exec(globalPosition);
    if (chosen == nullptr) return false;
    const int index = chosen->data().toInt();
    if (index < 0 || index >= static_cast<int>(items.size())) return false;
    const ContextMenuItem& item = items[static_cast<std::size_t>(index)];
    if (item.chosen) item.chosen(chosen->isChecked());
    return true;
}
