/*
 * Reads the file into a separate document first and touches the engine only once that read has
 * succeeded, then sets the theme name before the document is swapped in.
 */
#include "playback/open_theme.h"

#include "playback/edits.h"
#include "playback/engine.h"
#include "themefile/theme_file.h"

bool OpenThemeFile(Engine& engine, const std::string& path) {
    ThemeDocument fresh;
    if (!ReadThemeFile(path, fresh)) return false;  // nothing changes

    // "/a/b.x" gives the title "b.x"; a path without a slash is used whole.
    const std::size_t slash = path.rfind('/');
    const std::string_view title = slash == std::string::npos
                                       ? std::string_view(path)
                                       : std::string_view(path).substr(slash + 1);
    ThemeNameFromTitle(title, engine.themeName);
    fresh.themeName = engine.themeName.c_str();
    ReplaceDocument(engine, fresh);  // under the playback lock: a tick reads programs, velocities
    return true;
}
