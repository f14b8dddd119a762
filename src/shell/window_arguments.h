// The window program's command line: `sorvanta [--sync own|jack|clock|link] [--clock-out]
// [THEME]`, `--help`, `--version`. Read before Qt starts, so that --help and --version need no
// display; Qt itself sees only the program's name. The options come before the theme.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/sync_source.h"

enum class WindowAction { Run, Help, Version, Error };

struct WindowArguments {
    WindowAction action = WindowAction::Run;
    std::string themePath;  // the theme to open once the window is up; empty for none
    std::string error;      // with WindowAction::Error: one line saying what is wrong
    std::optional<SyncSource> sync;  // --sync: the source of tempo and place from the start
    bool clockOut = false;           // --clock-out: the MIDI clock on the port from the start
};

// Any thread. Reads the arguments after the program's name. `--` ends the options, so a theme
// whose name starts with '-' can be given after it.
WindowArguments ParseWindowArguments(const std::vector<std::string_view>& args);

// Any thread. What --help prints.
const char* WindowUsage();
