#include "shell/window_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

struct KeyBinding {
    QKeyCombination key;
    std::function<void()> WindowKeyActions::*action;
};

const KeyBinding kKeyBindings[] = {
    {QKeyCombination(Qt::Key_Space), &WindowKeyActions::playOrStop},
    {Qt::CTRL | Qt::Key_S, &WindowKeyActions::save},
    {Qt::CTRL | Qt::Key_O, &WindowKeyActions::open},
    {Qt::CTRL | Qt::Key_Z, &WindowKeyActions::undo},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, &WindowKeyActions::redo},
    {Qt::CTRL | Qt::Key_Y, &WindowKeyActions::redo},
    {Qt::CTRL | Qt::Key_Q, &WindowKeyActions::close},
};

}  // namespace

// Window thread.
void InstallWindowKeys(QWidget* window, const WindowKeyActions& actions) {
    for (const KeyBinding& binding : kKeyBindings) {
        auto* shortcut = new QShortcut(QKeySequence(binding.key), window);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);  // Space held down must not toggle playback on and off
        QObject::connect(shortcut, &QShortcut::activated, window, actions.*binding.action);
    }
}
