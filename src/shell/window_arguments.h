// The window program's command line: `sorvanta [--sync SOURCE] [THEME]`, `--help`, `--version`. Read before Qt
// starts, so that --help and --version need no display; Qt itself sees only the program's name.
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
    // `--sync NAME` (or `--sync=NAME`): the source of tempo and place from the start (the menu
    // changes it while the window runs); none given, the program's own.
    std::optional<SyncSource> sync;
};

// Any thread. Reads the arguments after the program's name. `--` ends the options, so a theme
// whose name starts with '-' can be given after it.
WindowArguments ParseWindowArguments(const std::vector<std::string_view>& args);

// Any thread. What --help prints.
const char* WindowUsage();
