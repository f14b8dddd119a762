// Opening a theme file: its tokens become the document, its file name the theme name.
#pragma once

#include <string>

struct Engine;

// Window thread. The engine side of opening a theme: read the file into a fresh document, set the
// theme name, replace the document under the lock. False when the file cannot be opened (nothing
// changes). The caller then refreshes the display and sends WM_STOPPLAYBACK.
bool OpenThemeFile(Engine& engine, const std::string& path);
