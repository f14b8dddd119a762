/*
 * Turns the table kMainControls into child widgets and finds them again by command id.
 * CreateMainControls has MakeControl build each row's widget, then places it, wires its click and
 * stores it in `byIndex` at the row's own index. control() relies on that shared index, so lookups
 * give null until creation has run.
 */
#include "shell/main_controls.h"

#include <QCheckBox>
#include <QPushButton>

#include "widgets/cell_label.h"

namespace {

// Window thread. The widget of one table row, not yet wired.
QWidget* MakeControl(const ControlPlace& entry, QWidget* window) {
    switch (entry.kind) {
        case ControlKind::ChordCell:
            return new CellLabel(entry.id, Qt::AlignHCenter, window);
        case ControlKind::ValueCell:
            return new CellLabel(entry.id, Qt::AlignLeft, window);
        case ControlKind::CheckBox:
            return new QCheckBox(window);
        case ControlKind::PushButton:
            return new QPushButton(QString::fromUtf8(entry.text), window);
    }
    // CreateMainControls dereferences the result at once, so a new ControlKind needs its own case
    // above.
    return nullptr;
}

}  // namespace

QWidget* MainControls::control(int id) const {
    for (int i = 0; i < kMainControlCount; ++i) {
        if (kMainControls[i].id == id) return byIndex[i];
    }
    return nullptr;
}

CellLabel* MainControls::cell(int id) const {
    // The cast also gives null for a control of another kind, such as kPlayButton.
    return qobject_cast<CellLabel*>(control(id));
}

void CreateMainControls(QWidget* window, MainControls& controls,
                        const std::function<void(int)>& onCommand) {
    for (int i = 0; i < kMainControlCount; ++i) {
        const ControlPlace& entry = kMainControls[i];
        QWidget* widget = MakeControl(entry, window);
        widget->setProperty("commandId", entry.id);
        widget->setGeometry(entry.x, entry.y, entry.width, entry.height);
        // No control takes the focus, not even by a click: Space is the window's play key, and a
        // button that kept the focus would take it and press itself again.
        widget->setFocusPolicy(Qt::NoFocus);
        const int id = entry.id;
        if (auto* cell = qobject_cast<CellLabel*>(widget)) {
            QObject::connect(cell, &CellLabel::clicked, window,
                             [onCommand](int commandId) { onCommand(commandId); });
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            // The table has one CheckBox row; a second would replace this pointer.
            controls.arpeggio = box;
            // `clicked`, unlike `toggled`, is not emitted by setChecked, so setting the box from
            // code runs no command.
            QObject::connect(box, &QCheckBox::clicked, window, [onCommand, id] { onCommand(id); });
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, window,
                             [onCommand, id] { onCommand(id); });
        }
        controls.byIndex[i] = widget;
    }
}
