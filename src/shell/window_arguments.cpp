#include "shell/window_arguments.h"

WindowArguments ParseWindowArguments(const std::vector<std::string_view>& args) {
    WindowArguments result;
    bool optionsEnded = false;
    int themes = 0;
    for (const std::string_view arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            if (result.action == WindowAction::Run) result.action = WindowAction::Help;
        } else if (!optionsEnded && arg == "--version") {
            if (result.action == WindowAction::Run) result.action = WindowAction::Version;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return {WindowAction::Error, {}, "unknown option '" + std::string(arg) + "' (see --help)"};
        } else {
            ++themes;
            result.themePath = arg;
        }
    }
    if (themes > 1) return {WindowAction::Error, {}, "give at most one theme file"};
    if (result.action != WindowAction::Run) result.themePath.clear();
    return result;
}

const char* WindowUsage() {
    return "Usage: sorvanta [THEME]\n"
           "       sorvanta --help\n"
           "       sorvanta --version\n"
           "\n"
           "Opens the window; with THEME, opens that theme file in it as its open dialog would.\n"
           "\n"
           "  -h, --help   print this text and exit\n"
           "  --version    print the version and exit\n";
}
