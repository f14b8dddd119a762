// Which undo step a main-window command makes. An opened theme is a step only when the open
// succeeded, so the theme cell records it itself; saving, playing and stopping change nothing.
#pragma once

#include <optional>

#include "playback/history.h"

// Any thread. The edit that command `id` may make, or nothing for a command that is no step.
std::optional<Edit> RecordedEditOf(int id);
