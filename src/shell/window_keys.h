// The main window's keys: Space plays or stops, Ctrl+S saves, Ctrl+O opens a theme, Ctrl+Z
// undoes, Ctrl+Shift+Z and Ctrl+Y redo, Ctrl+Q closes. They belong to the window, so they act
// wherever the focus is in it and never while a dialog (another window) is active.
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
};

// Window thread. Makes the keys shortcuts of `window`; a key held down acts once.
void InstallWindowKeys(QWidget* window, const WindowKeyActions& actions);
