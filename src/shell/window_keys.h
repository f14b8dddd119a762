// The main window's keys: Space plays or stops, Ctrl+S saves, Ctrl+O opens a theme, Ctrl+Z
// undoes, Ctrl+Shift+Z and Ctrl+Y redo, Ctrl+Q closes, Ctrl+E exports the last take. No control
// of the window takes the focus, so every key typed into the window reaches the window itself,
// also when no window manager has made it the active window; a window under a modal dialog gets
// no keys at all.
#pragma once

#include <functional>

class QWidget;

struct WindowKeyActions {
    std::function<void()> playOrStop;
    std::function<void()> save;
    std::function<void()> open;
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> close;
    std::function<void()> exportTake;
};

// Window thread. Watches the key presses that reach `window` and runs the action of each key
// above; a key held down acts once.
void InstallWindowKeys(QWidget* window, const WindowKeyActions& actions);
