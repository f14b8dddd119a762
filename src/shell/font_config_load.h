// Fontconfig reads its configuration files and font caches (a few milliseconds) the first time a
// font is looked up, which in this window is while it is being made, before its first frame. That
// reading needs no window system, so it starts on a thread of its own as the program starts and
// runs while Qt connects to the display; Qt's own lookup then finds it done (fontconfig's set-up
// is safe from several threads: a second caller finds the one configuration, or makes it).
#pragma once

#include <thread>

// Window thread, before the QApplication: starts loading fontconfig's configuration. The result is
// not joinable when no thread could start (Qt then loads it itself, as it would anyway).
std::thread StartLoadingFontConfig();

// Window thread, before the first widget is made: waits for that loading to end.
void FinishLoadingFontConfig(std::thread& loading);
