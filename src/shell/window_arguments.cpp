/*
 * Parses the window's command line in one pass from left to right and holds its usage text. The
 * first bad argument ends the pass with an Error result; the theme count is judged only after the
 * loop.
 */
#include "shell/window_arguments.h"

namespace {

// Any thread. An error of the command line.
WindowArguments Wrong(std::string text) {
    // Starts from a fresh result, so nothing parsed before the error is carried along.
    WindowArguments wrong;
    wrong.action = WindowAction::Error;
    wrong.error = std::move(text);
    return wrong;
}

}  // namespace

WindowArguments ParseWindowArguments(const std::vector<std::string_view>& args) {
    WindowArguments result;
    bool optionsEnded = false;
    int themes = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" is too short to be an option and counts as a theme, as does everything after
        // "--".
        const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-' && arg != "--";
        if (option && themes > 0) return Wrong("give the options before the theme (see --help)");
        // substr() cuts short arguments without throwing. "--sync=jack" yields "jack"; the
        // two-word form takes the next argument whatever it looks like.
        if (!optionsEnded && (arg == "--sync" || arg.substr(0, 7) == "--sync=")) {
            std::string_view name;
            if (arg == "--sync") {
                if (i + 1 == args.size()) return Wrong("--sync needs own, jack, clock or link");
                name = args[++i];
            } else {
                name = arg.substr(7);
            }
            result.sync = SyncSourceNamed(name);
            if (!result.sync)
                return Wrong("--sync takes own, jack, clock or link, not '" + std::string(name) +
                             "'");
        } else if (!optionsEnded && arg == "--clock-out") {
            result.clockOut = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            // The first of help and version wins, but the arguments after it are still checked and
            // can turn the result into an error.
            if (result.action == WindowAction::Run) result.action = WindowAction::Help;
        } else if (!optionsEnded && arg == "--version") {
            if (result.action == WindowAction::Run) result.action = WindowAction::Version;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return Wrong("unknown option '" + std::string(arg) + "' (see --help)");
        } else {
            ++themes;
            result.themePath = arg;
        }
    }
    if (themes > 1) return Wrong("give at most one theme file");
    // Help and version open nothing, so "--help song.txt" returns with an empty path.
    if (result.action != WindowAction::Run) result.themePath.clear();
    return result;
}

const char* WindowUsage() {
    return "Usage: sorvanta [--sync own|jack|clock|link] [--clock-out] [THEME]\n"
           "       sorvanta --help\n"
           "       sorvanta --version\n"
           "\n"
           "Opens the window; with THEME, opens that theme file in it as its open dialog would.\n"
           "\n"
           "  --sync SOURCE  what gives the tempo and the place: own (the theme's tempo, the\n"
           "                 default), jack (JACK's transport), clock (a MIDI clock arriving at\n"
           "                 \"Sorvanta in\") or link (the Ableton Link session)\n"
           "  --clock-out    send MIDI clock, Start and Stop on the port \"Sorvanta\"\n"
           "  -h, --help     print this text and exit\n"
           "  --version      print the version and exit\n";
}
