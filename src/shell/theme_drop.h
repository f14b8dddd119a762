// A theme file dragged onto the main window: only a drop of exactly one local file opens.
#pragma once

#include <optional>
#include <string>

class QMimeData;

// Window thread. The local path (in the file system's encoding) of the one file `data` carries;
// nothing for several files, for a URL that is not a local file, or for no URL at all.
std::optional<std::string> DroppedThemePath(const QMimeData* data);
