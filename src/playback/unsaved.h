// Nothing lost on close: a document that changed since it was last opened or saved is kept in
// the user's state folder when the window closes, with the theme name it had, and can be opened
// again later as a theme.
#pragma once

#include <string>

#include "playback/engine.h"
#include "playback/history.h"

struct UnsavedFiles {
    std::string folder;     // .../sorvanta, mode 700 when this program makes it
    std::string themePath;  // the kept document, as a theme file: folder + "/unsaved.txt"
    std::string namePath;   // its theme name, the bare bytes (empty: none): "/unsaved-name.txt"
};

// Any thread. From the values of XDG_STATE_HOME and HOME (null when unset): the folder is
// $XDG_STATE_HOME/sorvanta when that is an absolute path, else $HOME/.local/state/sorvanta.
// False, with `reason` set, when neither gives an absolute path.
bool UnsavedFilesFrom(const char* stateHome, const char* home, UnsavedFiles& out,
                      std::string* reason);
// Window thread. The same from the process's environment.
bool UnsavedFilesHere(UnsavedFiles& out, std::string* reason);

// Any thread. Whether two snapshots show the same: the 25 texts, the arpeggio switch by what the
// check box shows ("" and "0" are both off), and the name the theme cell shows (none and an empty
// name alike). The window's baseline is the snapshot taken at start after the defaults, after
// every successful open (also of the kept document) and after every successful save.
bool SameDocument(const DocumentSnapshot& a, const DocumentSnapshot& b);

enum class KeepResult { Unchanged, Written, Failed };

// Window thread, as the window closes. When `current` differs from `baseline`: makes the folder
// (and its missing parents) with mode 700, then replaces the name file and the theme file, each
// atomically. It waits for nothing but the file system itself. Failed sets `reason` for one line
// on standard error.
KeepResult KeepUnsaved(const UnsavedFiles& files, const DocumentSnapshot& current,
                       const DocumentSnapshot& baseline, std::string* reason);

// Any thread. Whether a kept document is there to open.
bool HasUnsaved(const UnsavedFiles& files);

// Any thread. Reads the kept document (themeName left null) and its name; `hasName` is false
// when the name file is missing or empty. False when the theme file cannot be read.
bool ReadUnsaved(const UnsavedFiles& files, ThemeDocument& doc, ThemeName& name, bool& hasName);

// Window thread. Opens the kept document as OpenThemeFile opens a theme: the name it had, the
// document replaced under the lock. False when it cannot be read (nothing changes). The caller
// then refreshes the display, sends WM_STOPPLAYBACK, records an OpenedTheme step and takes the
// snapshot as its new baseline.
bool OpenUnsaved(Engine& engine, const UnsavedFiles& files);
