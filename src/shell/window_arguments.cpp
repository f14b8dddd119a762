#include "shell/window_arguments.h"

namespace {

// The names of the sync sources as the usage lists them: "own|jack".
std::string SyncNames() {
    std::string names;
    for (const SyncSourceName& row : kSyncSources) {
        if (!names.empty()) names += '|';
        names += row.name;
    }
    return names;
}

}  // namespace

WindowArguments ParseWindowArguments(const std::vector<std::string_view>& args) {
    WindowArguments result;
    bool optionsEnded = false;
    int themes = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && (arg == "--sync" || arg.starts_with("--sync="))) {
            std::string_view name;
            if (arg != "--sync") {
                name = arg.substr(7);
            } else if (i + 1 < args.size()) {
                name = args[++i];
            } else {
                return {WindowAction::Error, {}, "--sync needs one of " + SyncNames(), {}};
            }
            result.sync = SyncSourceNamed(name);
            if (!result.sync)
                return {WindowAction::Error, {},
                        "unknown sync source '" + std::string(name) + "' (" + SyncNames() + ")",
                        {}};
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            if (result.action == WindowAction::Run) result.action = WindowAction::Help;
        } else if (!optionsEnded && arg == "--version") {
            if (result.action == WindowAction::Run) result.action = WindowAction::Version;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return {WindowAction::Error, {}, "unknown option '" + std::string(arg) + "' (see --help)",
                    {}};
        } else {
            ++themes;
            result.themePath = arg;
        }
    }
    if (themes > 1) return {WindowAction::Error, {}, "give at most one theme file", {}};
    if (result.action != WindowAction::Run) result.themePath.clear();
    return result;
}

const char* WindowUsage() {
    static const std::string usage =
        "Usage: sorvanta [--sync " + SyncNames() + "] [THEME]\n"
        "       sorvanta --help\n"
        "       sorvanta --version\n"
        "\n"
        "Opens the window; with THEME, opens that theme file in it as its open dialog would.\n"
        "\n"
        "  --sync SOURCE  where tempo and place come from: own (the theme's tempo, the\n"
        "                 default), jack (JACK's transport: its roll plays, its stop stops,\n"
        "                 its bars are the loop's measures; the MIDI port opens on JACK)\n"
        "  -h, --help     print this text and exit\n"
        "  --version      print the version and exit\n";
    return usage.c_str();
}
