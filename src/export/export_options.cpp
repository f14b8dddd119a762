#include "export/export_options.h"

#include <cctype>
#include <string>

#include "export/audio_file.h"

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
    }
    return true;
}

// A decimal integer from 1 to kMaxLoops: digits only, no sign, no spaces.
bool ParseLoops(std::string_view text, int& loops, std::string& error) {
    long long value = 0;
    bool digits = !text.empty();
    for (const char c : text) {
        if (c < '0' || c > '9') digits = false;
        if (digits && value <= kMaxLoops) value = value * 10 + (c - '0');
    }
    if (!digits || value < 1) {
        error = "--loops takes a positive whole number, not '" + std::string(text) + "'";
        return false;
    }
    if (value > kMaxLoops) {
        error = "--loops takes at most " + std::to_string(kMaxLoops) + " passes, not '" +
                std::string(text) + "'";
        return false;
    }
    loops = static_cast<int>(value);
    return true;
}

bool SetMode(ExportOptions& options, ModeChoice mode, std::string& error) {
    if (options.mode != ModeChoice::FromTheme && options.mode != mode) {
        error = "--block and --arpeggio exclude each other";
        return false;
    }
    options.mode = mode;
    return true;
}

}  // namespace

bool ParseExportOptions(const std::vector<std::string_view>& args, ExportOptions& options,
                        std::string& error) {
    options = ExportOptions{};
    bool events = false;
    bool chords = false;
    bool help = false;
    bool version = false;
    bool click = false;
    bool stems = false;
    bool musicXml = false;
    bool chart = false;
    bool transposed = false;
    bool optionsEnded = false;
    std::vector<std::string_view> files;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--events") {
            events = true;
        } else if (arg == "--chords") {
            chords = true;
        } else if (arg == "--click") {
            click = true;
        } else if (arg == "--stems") {
            stems = true;
        } else if (arg == "--musicxml") {
            musicXml = true;
        } else if (arg == "--chart") {
            chart = true;
        } else if (arg == "--transpose" || arg.starts_with("--transpose=")) {
            std::string_view value;
            if (arg == "--transpose") {
                if (i + 1 == args.size()) {
                    error = "--transpose needs an instrument: Bb, Eb or F";
                    return false;
                }
                value = args[++i];
            } else {
                value = arg.substr(12);
            }
            const std::optional<Transposition> t = ParseTransposition(value);
            if (!t) {
                error = "--transpose takes Bb, Eb or F, not '" + std::string(value) + "'";
                return false;
            }
            options.transposition = *t;
            transposed = true;
        } else if (arg == "--block") {
            if (!SetMode(options, ModeChoice::Block, error)) return false;
        } else if (arg == "--arpeggio") {
            if (!SetMode(options, ModeChoice::Arpeggio, error)) return false;
        } else if (arg == "--loops" || arg.starts_with("--loops=")) {
            std::string_view value;
            if (arg == "--loops") {
                if (i + 1 == args.size()) {
                    error = "--loops needs a number of passes";
                    return false;
                }
                value = args[++i];
            } else {
                value = arg.substr(8);
            }
            if (!ParseLoops(value, options.loops, error)) return false;
        } else {
            error = "unknown option '" + std::string(arg) + "' (see --help)";
            return false;
        }
    }

    if (help) {
        options.action = ExportAction::Help;
        return true;
    }
    if (version) {
        options.action = ExportAction::Version;
        return true;
    }
    if (events && chords) {
        error = "--events and --chords exclude each other";
        return false;
    }
    if (transposed && !chart && !chords) {
        error = "--transpose goes with --chart or --chords";
        return false;
    }
    if (chart && musicXml) {
        error = "--chart and --musicxml exclude each other";
        return false;
    }
    if (chart || musicXml) {
        // A page of its own from the theme: none of the stream's options, a theme and an output.
        const std::string option = chart ? "--chart" : "--musicxml";
        if (events || chords || stems || click) {
            error = option + " takes a theme and an output file, and no --events, --chords, "
                             "--stems or --click";
            return false;
        }
        if (files.size() != 2) {
            error = option + " needs a theme file and an output file";
            return false;
        }
        options.action = chart ? ExportAction::Chart : ExportAction::MusicXml;
        options.themePath = files[0];
        options.outputPath = files[1];
        return true;
    }
    if (click && chords) {
        error = "--click goes with --events or a .mid or audio output, not --chords";
        return false;
    }
    options.click = click;
    options.stems = stems;
    if (stems && (events || chords)) {
        error = "--stems goes with an audio output, not --events or --chords";
        return false;
    }
    if (events || chords) {
        const std::string option = events ? "--events" : "--chords";
        if (files.size() != 1) {
            error = files.empty() ? option + " needs a theme file"
                                  : option + " takes one theme file and no output file";
            return false;
        }
        options.action = events ? ExportAction::Events : ExportAction::Chords;
        options.themePath = files[0];
        return true;
    }
    if (files.size() != 2) {
        error = files.size() < 2
                    ? "expected a theme file and an output file (.mid or audio), or --events"
                    : "too many file names";
        return false;
    }
    options.themePath = files[0];
    options.outputPath = files[1];
    if (EndsWithNoCase(files[1], ".mid") || EndsWithNoCase(files[1], ".midi")) {
        options.action = ExportAction::MidiFile;
    } else if (AudioFormat format; AudioFormatFor(files[1], format)) {
        options.action = ExportAction::AudioFile;
        return true;
    } else {
        error = "output '" + std::string(files[1]) +
                "' must end in .mid, .wav, .flac, .ogg, .opus or .mp3";
        return false;
    }
    if (stems) {
        error = "--stems goes with an audio output, not a .mid";
        return false;
    }
    return true;
}

std::string ExportUsage() {
    return "usage: sorvanta-export [--block | --arpeggio] [--loops N] [--click] --events "
           "THEME.txt\n"
           "       sorvanta-export [--block | --arpeggio] [--loops N] [--click] THEME.txt OUT.mid\n"
           "       sorvanta-export [--block | --arpeggio] [--loops N] [--click] THEME.txt OUT.wav\n"
           "           (or OUT.flac, OUT.ogg, OUT.opus, OUT.mp3: the format by the extension)\n"
           "       sorvanta-export --stems [...] THEME.txt OUT.wav   (OUT-chords.wav, OUT-bass.wav, ...)\n"
           "       sorvanta-export [--block | --arpeggio] --musicxml THEME.txt OUT.musicxml\n"
           "       sorvanta-export [--block | --arpeggio] [--transpose Bb|Eb|F] --chart THEME.txt "
           "OUT.pdf\n"
           "       sorvanta-export [--transpose Bb|Eb|F] --chords THEME.txt\n"
           "       sorvanta-export --version\n"
           "Plays THEME.txt as the window program does, in virtual time, and writes what it "
           "sends.\n"
           "  --events     one line per MIDI message: TICK STATUS DATA1 DATA2 (tick -1: at Play)\n"
           "  --chords     one line per slot: POSITION CODE LABEL NAME NOTES, tab-separated\n"
           "  --musicxml   a lead sheet (MusicXML 4.0): key, meter, tempo, the chord symbols\n"
           "  --chart      a chord chart on one PDF page: the measures' chord names and codes\n"
           "  --transpose  the names written for a B flat, E flat or F instrument\n"
           "  --block      block chords, one slot per half measure\n"
           "  --arpeggio   arpeggios, one step per eighth note (default: the theme's own switch)\n"
           "  --loops N    passes over the sixteen slots, 1 to " +
           std::to_string(kMaxLoops) +
           " (default 1)\n"
           "  --click      the metronome too: a click on every beat on channel 10 (in a .mid, a\n"
           "               track of its own)\n"
           "  --stems      one audio file per part instead of the mix: OUT-chords, OUT-bass and with\n"
           "               --click OUT-clicks, each as long as the mix; together they sum to it\n"
           "Bad input prints one line on standard error and exits with status 2.\n";
}
