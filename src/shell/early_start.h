// Two steps of the window's making wait on something outside the program; each starts on a
// thread of its own as early as it can, so that the wait runs beside the rest of the start-up
// instead of before the first frame. Each does what Qt would do itself at that point, once, and Qt
// then finds it done: the result is the same either way.
#pragma once

#include <thread>

// Window thread, before the QApplication. Fontconfig reads its configuration files and font caches
// (a few milliseconds) the first time a font is looked up, which here is while the window is being
// made; that needs no window system, so it runs while Qt connects to the display (fontconfig's
// set-up is safe from several threads: a second caller finds the one configuration, or makes it).
std::thread StartLoadingFontConfig();

// Window thread, just after the QApplication is made. The accessibility bridge connects to the
// desktop's session bus when the first control gets its text, and waits until the bus answers or,
// where no bus address is known, until D-Bus has tried to start one (a process started and failed:
// 15 to 20 ms on the build machine under Xvfb). Asked for here, the bridge finds the connection
// made, or known to be missing.
std::thread StartConnectingSessionBus();

// Window thread: waits for a step started above to end (the font loading before the first widget
// is made, the bus once the window is made). A step whose thread could not start is not joinable;
// Qt then does it itself.
void FinishEarlyStart(std::thread& started);
