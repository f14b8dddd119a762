#include "shell/window_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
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
    {Qt::CTRL | Qt::Key_E, &WindowKeyActions::exportTake},
};

constexpr Qt::KeyboardModifiers kCountedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// An event filter rather than shortcuts: a shortcut of the window acts only once the window
// manager has activated the window, and without one (a bare X server) typing into the window
// would do nothing.
class WindowKeys final : public QObject {
  public:
    WindowKeys(QWidget* window, const WindowKeyActions& actions)
        : QObject(window), actions_(actions) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination pressed(key->modifiers() & kCountedModifiers,
                                      static_cast<Qt::Key>(key->key()));
        for (const KeyBinding& binding : kKeyBindings) {
            if (pressed != binding.key) continue;
            // Space held down must not toggle playback on and off.
            if (!key->isAutoRepeat() && actions_.*binding.action) (actions_.*binding.action)();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    WindowKeyActions actions_;
};

}  // namespace

void InstallWindowKeys(QWidget* window, const WindowKeyActions& actions) {
    window->installEventFilter(new WindowKeys(window, actions));
}
