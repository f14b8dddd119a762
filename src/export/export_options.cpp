/*
 * Turns the argument list into one ExportOptions with a single action, or into a one-line error.
 * ReadArguments walks the list once, offering each argument to the switches, then to the naming
 * options, then to the playing options; values go straight into the options, while what must be
 * cross-checked is noted in ParsedArguments. ParseExportOptions then settles the action in a fixed
 * order: help and version, the harmony questions, the groove list, the pages, and last the stream
 * outputs. Later stages rely on the earlier ones having returned or refused their cases, so the
 * order of the calls matters.
 */
#include "export/export_options.h"

#include <cctype>
#include <optional>
#include <string>

#include "export/audio_file.h"

namespace {

// Only `text` is lowered, so `suffix` must be given in lower case. "Song.MID" matches ".mid", and
// a text shorter than the suffix never matches.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        // The cast keeps bytes above 127, as in a UTF-8 name, from reaching tolower as negative
        // values, which is undefined.
        if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
    }
    return true;
}

// A decimal integer from 1 to kMaxLoops: digits only, no sign, no spaces.
bool ParseLoops(std::string_view text, int& loops, std::string& error) {
    long long value = 0;
    bool digits = !text.empty();
    for (const char c : text) {
        // A bad character clears the flag for good, so "12x" is told as not a number, never as too
        // large.
        if (c < '0' || c > '9') digits = false;
        // Growth stops once the value passes kMaxLoops, so a long run of digits cannot overflow:
        // "99999999999" stops at 99999, already enough for the second error.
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

// 44100 or 48000, written as such.
bool ParseRate(std::string_view text, int& rate, std::string& error) {
    if (text == "44100" || text == "48000") {
        rate = text == "44100" ? 44100 : 48000;
        return true;
    }
    error = "--rate takes 44100 or 48000, not '" + std::string(text) + "'";
    return false;
}

// A decimal number of at most three digits from `low` to `high`: digits only.
bool SmallNumber(std::string_view digits, int low, int high, int& value) {
    // Three digits keep the value within 999, enough for the largest limit used, 500, and clear of
    // overflow. Leading zeros count as digits: "016" is 16, "0016" is refused.
    if (digits.empty() || digits.size() > 3) return false;
    value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // A number out of range is still stored in `value`, so callers may use it only after a true
    // result.
    return value >= low && value <= high;
}

// "A-B": slots A to B in playing order, 1 <= A <= B <= 16.
bool ParseRange(std::string_view text, ExportOptions& options) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return false;
    int a = 0;
    int b = 0;
    // Cutting at the first dash leaves any further one in B, where it fails as a non-digit:
    // "3-6-7" is refused, while "3-6" stores 2 and 5.
    if (!SmallNumber(text.substr(0, dash), 1, 16, a) ||
        !SmallNumber(text.substr(dash + 1), 1, 16, b) || a > b)
        return false;
    options.rangeFirst = a - 1;
    options.rangeLast = b - 1;
    return true;
}

// "N:M[:LIMIT][:fifth|semitone]": every N passes (1-16), M BPM more (0-20), up to LIMIT (1-500),
// and the key moved up a fifth or a semitone.
bool ParseRamp(std::string_view text, ExportOptions& options, std::string& error) {
    std::vector<std::string_view> parts;
    for (std::size_t from = 0;;) {
        const std::size_t colon = text.find(':', from);
        // Without a further colon the count is npos, which takes the rest of the text. An empty
        // piece is kept, so "4:5:" has three parts and fails on the empty limit.
        parts.push_back(text.substr(from, colon == std::string_view::npos ? colon : colon - from));
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    options.rampKeyMove = 0;
    // The key word is stripped before the numbers are counted: "4:5:120:fifth" leaves 4, 5 and
    // 120. It needs two parts before it, so in "4:fifth" the word is read as M and refused.
    if (parts.size() > 2 && (parts.back() == "fifth" || parts.back() == "semitone")) {
        options.rampKeyMove = parts.back() == "fifth" ? 1 : 2;
        parts.pop_back();
    }
    // The numbers are stored as they are read, so a refused ramp can leave some of them in
    // `options`.
    if (parts.size() < 2 || parts.size() > 3 || !SmallNumber(parts[0], 1, 16, options.rampEvery) ||
        !SmallNumber(parts[1], 0, 20, options.rampStep) ||
        (parts.size() == 3 && !SmallNumber(parts[2], 1, 500, options.rampLimit))) {
        error = "--ramp takes N:M[:LIMIT][:fifth|semitone]: every N passes (1 to 16), M BPM more "
                "(0 to 20), up to LIMIT BPM (1 to 500), and the key moved, not '" +
                std::string(text) + "'";
        return false;
    }
    return true;
}

// FromTheme stands for no choice yet, so repeating the same option is accepted and only the
// opposite one is refused.
bool SetMode(ExportOptions& options, ModeChoice mode, std::string& error) {
    if (options.mode != ModeChoice::FromTheme && options.mode != mode) {
        error = "--block and --arpeggio exclude each other";
        return false;
    }
    options.mode = mode;
    return true;
}

// What the command line said, as the loop over it reads it; the checks after the loop decide the
// action from it.
struct ParsedArguments {
    bool events = false;
    bool chords = false;
    bool help = false;
    bool version = false;
    bool click = false;
    bool stems = false;
    bool musicXml = false;
    bool chart = false;
    // Noted apart from the instrument, so the checks see the option itself whichever name it was
    // given.
    bool transposed = false;
    bool optionsEnded = false;
    bool playing = false;  // an option of what plays beyond the theme: not with --chords
    bool suggest = false;
    bool recognise = false;
    bool harmonise = false;
    // Views into the caller's arguments, in the order given: theme and output paths, or for
    // --recognise the notes.
    std::vector<std::string_view> files;
};

// Whether `arg` is option `name`, alone or as "name=VALUE".
bool Named(std::string_view arg, std::string_view name) {
    // The '=' is looked for right after the name, so "--ramp=4:5" is --ramp but "--ramps" is not.
    return arg == name ||
           (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

// The value of option `name` at args[i]: the next argument, or what follows "name=".
bool OptionValue(const std::vector<std::string_view>& args, std::size_t& i, std::string_view name,
                 std::string_view& text) {
    const std::string_view arg = args[i];
    // Relies on Named having matched, so a longer argument has its '=' at name.size(). "--loops=3"
    // yields "3", and "--loops=" yields an empty text that the caller has to judge.
    if (arg.size() > name.size()) {
        text = arg.substr(name.size() + 1);
        return true;
    }
    // Nothing follows the option, and `text` stays as the caller set it, empty, so the messages
    // that quote it show ''.
    if (i + 1 == args.size()) return false;
    // Moves the caller's index onto the value, so the loop in ReadArguments does not read it
    // again. A dash in front makes no difference: in "--loops --click" the value is "--click",
    // which ParseLoops refuses.
    text = args[++i];
    return true;
}

// A switch without a value; false when `arg` is none.
bool ReadSwitch(std::string_view arg, ExportOptions& options, ParsedArguments& parsed) {
    // Switches are compared whole, so "--events=1" matches nothing here and ends as an unknown
    // option.
    if (arg == "--help" || arg == "-h") {
        parsed.help = true;
    } else if (arg == "--version") {
        parsed.version = true;
    } else if (arg == "--events") {
        parsed.events = true;
    } else if (arg == "--chords") {
        parsed.chords = true;
    } else if (arg == "--numerals") {
        options.numerals = true;
    } else if (arg == "--click") {
        parsed.click = true;
    } else if (arg == "--stems") {
        parsed.stems = true;
    } else if (arg == "--musicxml") {
        parsed.musicXml = true;
    } else if (arg == "--chart") {
        parsed.chart = true;
    } else if (arg == "--harmonise") {
        parsed.harmonise = true;
    } else {
        return false;
    }
    return true;
}

// NotThis leaves the index, the options and `error` untouched, so the next reader can try the same
// argument. Failed comes with `error` set.
enum class OptionRead { NotThis, Read, Failed };

// --transpose, --block, --arpeggio, --suggest and --recognise.
OptionRead ReadNamingOption(const std::vector<std::string_view>& args, std::size_t& i,
                            ExportOptions& options, ParsedArguments& parsed, std::string& error) {
    const std::string_view arg = args[i];
    std::string_view text;
    if (Named(arg, "--transpose")) {
        if (!OptionValue(args, i, "--transpose", text)) {
            error = "--transpose needs an instrument: Bb, Eb or F";
            return OptionRead::Failed;
        }
        const std::optional<Transposition> t = ParseTransposition(text);
        if (!t) {
            error = "--transpose takes Bb, Eb or F, not '" + std::string(text) + "'";
            return OptionRead::Failed;
        }
        options.transposition = *t;
        parsed.transposed = true;
    } else if (arg == "--block" || arg == "--arpeggio") {
        if (!SetMode(options, arg == "--block" ? ModeChoice::Block : ModeChoice::Arpeggio, error))
            return OptionRead::Failed;
    } else if (Named(arg, "--suggest")) {
        if (!OptionValue(args, i, "--suggest", text) ||
            !SmallNumber(text, 1, 16, options.suggestSlot)) {
            error = "--suggest takes a slot from 1 to 16, not '" + std::string(text) + "'";
            return OptionRead::Failed;
        }
        // Slot 1 on the command line is playing position 0, so 16 becomes 15.
        options.suggestSlot -= 1;
        parsed.suggest = true;
    } else if (Named(arg, "--recognise")) {
        if (!OptionValue(args, i, "--recognise", text) ||
            !SmallNumber(text, 0, 23, options.recogniseKey)) {
            error = "--recognise takes a key from 0 to 23, as a theme file writes it, not '" +
                    std::string(text) + "'";
            return OptionRead::Failed;
        }
        parsed.recognise = true;
    } else {
        return OptionRead::NotThis;
    }
    return OptionRead::Read;
}

// --loops, --rate, --drums, --count-in, --ramp and --range.
OptionRead ReadPlayingOption(const std::vector<std::string_view>& args, std::size_t& i,
                             ExportOptions& options, ParsedArguments& parsed, std::string& error) {
    const std::string_view arg = args[i];
    std::string_view text;
    if (Named(arg, "--loops")) {
        if (!OptionValue(args, i, "--loops", text)) {
            error = "--loops needs a number of passes";
            return OptionRead::Failed;
        }
        // Returns before `playing` is set, as --rate does below, so later checks have to look at
        // options.loops and options.rate instead.
        return ParseLoops(text, options.loops, error) ? OptionRead::Read : OptionRead::Failed;
    }
    if (Named(arg, "--rate")) {
        if (!OptionValue(args, i, "--rate", text)) {
            error = "--rate needs a sample rate";
            return OptionRead::Failed;
        }
        return ParseRate(text, options.rate, error) ? OptionRead::Read : OptionRead::Failed;
    }
    if (Named(arg, "--drums")) {
        // An empty name is refused because an empty `drums` means no groove, and the option would
        // be silently lost.
        if (!OptionValue(args, i, "--drums", text) || text.empty()) {
            error = "--drums needs a groove's name (--drums list names them)";
            return OptionRead::Failed;
        }
        options.drums = text;
        parsed.playing = text != "list";
        return OptionRead::Read;
    }
    if (Named(arg, "--count-in")) {
        if (!OptionValue(args, i, "--count-in", text) ||
            (text != "0" && text != "1" && text != "2")) {
            error = "--count-in takes 0, 1 or 2 measures";
            return OptionRead::Failed;
        }
        // The test above let through only a single character from 0 to 2, so the subtraction gives
        // the number itself.
        options.countIn = text[0] - '0';
    } else if (Named(arg, "--ramp")) {
        if (!OptionValue(args, i, "--ramp", text)) {
            error = "--ramp needs N:M[:LIMIT][:fifth|semitone]";
            return OptionRead::Failed;
        }
        if (!ParseRamp(text, options, error)) return OptionRead::Failed;
    } else if (Named(arg, "--range")) {
        if (!OptionValue(args, i, "--range", text) || !ParseRange(text, options)) {
            error = "--range takes slots A-B, 1 <= A <= B <= 16, not '" + std::string(text) + "'";
            return OptionRead::Failed;
        }
    } else {
        return OptionRead::NotThis;
    }
    // Reached by --count-in, --ramp and --range. Even "--count-in 0" marks the run as playing and
    // so excludes --chords.
    parsed.playing = true;
    return OptionRead::Read;
}

// The loop over the arguments: files, switches and options in any order.
bool ReadArguments(const std::vector<std::string_view>& args, ExportOptions& options,
                   ParsedArguments& parsed, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" and an empty argument count as files; the size test also keeps arg[0] from
        // being read on an empty one.
        if (parsed.optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.files.push_back(arg);
            continue;
        }
        // Only the first "--" ends the options; a second one is already taken as a file above.
        if (arg == "--") {
            parsed.optionsEnded = true;
            continue;
        }
        if (ReadSwitch(arg, options, parsed)) continue;
        OptionRead read = ReadNamingOption(args, i, options, parsed, error);
        // The second reader runs only when the first left the argument alone, so a value is
        // consumed at most once.
        if (read == OptionRead::NotThis) read = ReadPlayingOption(args, i, options, parsed, error);
        if (read == OptionRead::Failed) return false;
        if (read == OptionRead::NotThis) {
            error = "unknown option '" + std::string(arg) + "' (see --help)";
            return false;
        }
    }
    return true;
}

// --suggest SLOT THEME, --recognise KEY NOTE... or --harmonise TAKE.mid THEME, each alone.
bool FinishHarmonyQuestion(const ParsedArguments& parsed, ExportOptions& options,
                           std::string& error) {
    const std::string option = parsed.suggest     ? "--suggest"
                               : parsed.recognise ? "--recognise"
                                                  : "--harmonise";
    // `option` above names only the first one set, so two at once are refused before it is used in
    // a message.
    if (int{parsed.suggest} + int{parsed.recognise} + int{parsed.harmonise} > 1) {
        error = "--suggest, --recognise and --harmonise exclude each other";
        return false;
    }
    // Options are tested by their flag or by a value that differs from the default, so "--loops 1"
    // passes unnoticed. `drums` is tested besides `playing` because "--drums list" does not set
    // that flag.
    if (parsed.events || parsed.chords || parsed.click || parsed.playing || parsed.stems ||
        parsed.musicXml || parsed.chart || parsed.transposed || options.numerals ||
        !options.drums.empty() || options.rate != 0 || options.mode != ModeChoice::FromTheme ||
        options.loops != 1) {
        error = option + " takes no other option";
        return false;
    }
    if (parsed.suggest) {
        if (parsed.files.size() != 1) {
            error = "--suggest takes one theme file after its slot";
            return false;
        }
        options.action = ExportAction::Suggest;
        options.themePath = parsed.files[0];
        return true;
    }
    if (parsed.harmonise) {
        if (parsed.files.size() != 2) {
            error = "--harmonise takes a take's .mid and a theme file";
            return false;
        }
        options.action = ExportAction::Harmonise;
        options.takePath = parsed.files[0];
        options.themePath = parsed.files[1];
        return true;
    }
    if (parsed.files.empty()) {
        error = "--recognise needs the MIDI notes held after its key";
        return false;
    }
    // For --recognise the arguments that are no options are the notes. They are stored in the
    // order given with repeats kept, and the first bad one ends the reading.
    for (const std::string_view note : parsed.files) {
        int number = 0;
        if (!SmallNumber(note, 0, 127, number)) {
            error = "--recognise takes MIDI note numbers from 0 to 127, not '" + std::string(note) +
                    "'";
            return false;
        }
        options.recogniseNotes.push_back(number);
    }
    options.action = ExportAction::Recognise;
    return true;
}

// --chart or --musicxml: a page of its own from the theme, none of the stream's options, a theme
// and an output.
bool FinishPage(const ParsedArguments& parsed, ExportOptions& options, std::string& error) {
    // CheckCombinations has already refused both at once, so one flag decides the name and the
    // action.
    const std::string option = parsed.chart ? "--chart" : "--musicxml";
    // --numerals needs no test: CheckCombinations lets it through only with --chords, which is
    // refused here.
    if (parsed.events || parsed.chords || parsed.stems || parsed.click || parsed.playing ||
        options.rate != 0) {
        error = option + " takes a theme and an output file, and none of --events, --chords, "
                         "--stems, --click, --drums, --count-in, --range, --ramp or --rate";
        return false;
    }
    if (parsed.files.size() != 2) {
        error = option + " needs a theme file and an output file";
        return false;
    }
    options.action = parsed.chart ? ExportAction::Chart : ExportAction::MusicXml;
    options.themePath = parsed.files[0];
    options.outputPath = parsed.files[1];
    return true;
}

// --events or --chords with one theme, or a theme and a .mid or audio output.
bool FinishStream(const ParsedArguments& parsed, ExportOptions& options, std::string& error) {
    const std::vector<std::string_view>& files = parsed.files;
    if (parsed.events || parsed.chords) {
        const std::string option = parsed.events ? "--events" : "--chords";
        // The output path stays empty here, and CheckCombinations has made sure that only one of
        // the two flags is set.
        if (files.size() != 1) {
            error = files.empty() ? option + " needs a theme file"
                                  : option + " takes one theme file and no output file";
            return false;
        }
        options.action = parsed.events ? ExportAction::Events : ExportAction::Chords;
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
    // The extension alone picks the action, in either case of letters; the MIDI ones are tried
    // first, so AudioFormatFor is asked only about the rest.
    if (EndsWithNoCase(files[1], ".mid") || EndsWithNoCase(files[1], ".midi")) {
        options.action = ExportAction::MidiFile;
        if (options.rate != 0) {
            error = "--rate goes with an audio output";
            return false;
        }
    } else if (AudioFormat format; AudioFormatFor(files[1], format)) {
        options.action = ExportAction::AudioFile;
        // Only an explicit 44100 is refused. Without --rate the value is 0 and passes, as does
        // 48000.
        if (format == AudioFormat::Opus && options.rate == 44100) {
            error = "--rate 44100 does not go with .opus, which takes no 44.1 kHz";
            return false;
        }
        return true;
    } else {
        error = "output '" + std::string(files[1]) +
                "' must end in .mid, .wav, .flac, .ogg, .opus or .mp3";
        return false;
    }
    // Only a .mid or .midi gets this far, as the audio branch has returned and any other name has
    // failed.
    if (parsed.stems) {
        error = "--stems goes with an audio output, not a .mid";
        return false;
    }
    return true;
}

// The combinations that exclude each other, in the order they are told; false with `error`.
bool CheckCombinations(const ParsedArguments& parsed, const ExportOptions& options,
                       std::string& error) {
    // The first match is the one told: "--chart --musicxml --numerals" without --chords complains
    // about --numerals, not about the two pages.
    if (parsed.events && parsed.chords) {
        error = "--events and --chords exclude each other";
    } else if (parsed.transposed && !parsed.chart && !parsed.chords) {
        error = "--transpose goes with --chart or --chords";
    } else if (options.numerals && !parsed.chords) {
        error = "--numerals goes with --chords";
    } else if (parsed.chart && parsed.musicXml) {
        error = "--chart and --musicxml exclude each other";
    } else {
        return true;
    }
    return false;
}

// After the page options: what goes with the stream's.
bool CheckStreamCombinations(const ParsedArguments& parsed, const ExportOptions& options,
                             std::string& error) {
    if (parsed.click && parsed.chords) {
        error = "--click goes with --events or a .mid or audio output, not --chords";
    } else if (parsed.chords && parsed.playing) {
        error = "--drums, --count-in, --range and --ramp go with --events or a .mid or audio "
                "output, not --chords";
    } else if (options.rate != 0 && (parsed.events || parsed.chords)) {
        // A rate or stems with a .mid cannot be caught here, since the output name is looked at
        // only in FinishStream.
        error = "--rate goes with an audio output";
    } else if (parsed.stems && (parsed.events || parsed.chords)) {
        error = "--stems goes with an audio output, not --events or --chords";
    } else {
        return true;
    }
    return false;
}

}  // namespace

bool ParseExportOptions(const std::vector<std::string_view>& args, ExportOptions& options,
                        std::string& error) {
    // Whatever the caller had in `options` is dropped, even when the parse fails, and a failure
    // can leave it partly filled.
    options = ExportOptions{};
    ParsedArguments parsed;
    if (!ReadArguments(args, options, parsed, error)) return false;
    // Comes after the whole list is read, so an unknown option beside --help is still an error,
    // while a missing file or a clash of options is not. With both switches help wins.
    if (parsed.help || parsed.version) {
        options.action = parsed.help ? ExportAction::Help : ExportAction::Version;
        return true;
    }
    // Goes before the groove list, so "--suggest 3 --drums list" gets the harmony question's own
    // refusal.
    if (parsed.suggest || parsed.recognise || parsed.harmonise)
        return FinishHarmonyQuestion(parsed, options, error);
    // Settled before the file counts of the later stages, since the list needs no file.
    if (options.drums == "list") {
        if (parsed.events || parsed.chords || parsed.click || parsed.playing ||
            options.rate != 0 || !parsed.files.empty()) {
            error = "--drums list takes no other option and no file";
            return false;
        }
        options.action = ExportAction::DrumsList;
        return true;
    }
    if (!CheckCombinations(parsed, options, error)) return false;
    // Pages leave before the stream checks because FinishPage refuses the stream's options with a
    // message of its own.
    if (parsed.chart || parsed.musicXml) return FinishPage(parsed, options, error);
    if (!CheckStreamCombinations(parsed, options, error)) return false;
    // Copied only on the stream's path, so for the other actions both stay false.
    options.click = parsed.click;
    options.stems = parsed.stems;
    return FinishStream(parsed, options, error);
}

// The ranges of the options are typed out here and again in the parsers, so a changed limit has to
// be changed in both places; only kMaxLoops is shared. Its to_string result also makes the +
// valid, as the neighbouring literals are joined into single ones first.
std::string ExportUsage() {
    return "usage: sorvanta-export [PLAYING] --events THEME.txt\n"
           "       sorvanta-export [PLAYING] THEME.txt OUT.mid\n"
           "       sorvanta-export [PLAYING] [--stems] [--rate R] THEME.txt OUT.wav\n"
           "           (or OUT.flac, OUT.ogg, OUT.opus, OUT.mp3: the format by the extension)\n"
           "       sorvanta-export [--block | --arpeggio] --musicxml THEME.txt OUT.musicxml\n"
           "       sorvanta-export [--block | --arpeggio] [--transpose Bb|Eb|F] --chart THEME.txt "
           "OUT.pdf\n"
           "       sorvanta-export [--numerals] [--transpose Bb|Eb|F] --chords THEME.txt\n"
           "       sorvanta-export --drums list\n"
           "       sorvanta-export --suggest SLOT THEME.txt\n"
           "       sorvanta-export --recognise KEY NOTE...\n"
           "       sorvanta-export --harmonise TAKE.mid THEME.txt\n"
           "       sorvanta-export --version\n"
           "PLAYING: [--block | --arpeggio] [--loops N] [--click] [--drums NAME] [--count-in N]\n"
           "         [--range A-B] [--ramp N:M[:LIMIT][:KEY]]\n"
           "Plays THEME.txt as the window program does, in virtual time, and writes what it "
           "sends.\n"
           "  --events     one line per MIDI message: TICK STATUS DATA1 DATA2 (tick -1: at Play)\n"
           "  --chords     one line per slot: POSITION CODE LABEL NAME NOTES, tab-separated\n"
           "  --musicxml   a lead sheet (MusicXML 4.0): key, meter, tempo, the chord symbols\n"
           "  --chart      a chord chart on one PDF page: the measures' chord names and codes\n"
           "  --numerals   with --chords, a column more: the Roman numeral in the key (V7/V)\n"
           "  --transpose  the names written for a B flat, E flat or F instrument (with --chords,\n"
           "               a column more after the numerals)\n"
           "  --suggest SLOT  the codes that could fill slot SLOT (1 to 16, in playing order),\n"
           "               best first, one a line: CODE NAME, tab-separated\n"
           "  --recognise KEY NOTE...  the code in KEY (0 to 23, as a theme file writes it) of\n"
           "               the MIDI notes held, the lowest the bass: CODE NAME, tab-separated\n"
           "  --harmonise  the three best progressions, best first, in the theme's key for the\n"
           "               melody (channel 3) of a take's .mid: 16 codes a line\n"
           "  --block      block chords, one slot per half measure\n"
           "  --arpeggio   arpeggios, one step per eighth note (default: the theme's own switch)\n"
           "  --loops N    passes over the sixteen slots, 1 to " +
           std::to_string(kMaxLoops) +
           " (default 1)\n"
           "  --click      the metronome too: a click on every beat on channel 10 (in a .mid, a\n"
           "               track of its own)\n"
           "  --drums NAME the drum groove NAME on channel 10 instead of the clicks (in a .mid, a\n"
           "               track of its own); --drums list prints each groove and its meter\n"
           "  --count-in N N measures (0 to 2) of sticks on channel 10 before the first slot\n"
           "  --range A-B  loop slots A to B (1 to 16, in playing order) instead of all sixteen;\n"
           "               a pass is then one pass over them\n"
           "  --ramp N:M[:LIMIT][:fifth|semitone]  every N passes (1 to 16) the tempo M BPM (0 to\n"
           "               20) higher, up to LIMIT BPM (default 500), and the key a fifth or a\n"
           "               semitone higher; a .mid gets a tempo at each pass that changes\n"
           "  --stems      one audio file per part instead of the mix: OUT-chords, OUT-bass and, with\n"
           "               --click or --drums, OUT-clicks or OUT-drums, each as long as the mix;\n"
           "               together they sum to it\n"
           "  --rate R     an audio file's sample rate: 44100 (default) or 48000; an .opus\n"
           "               is always 48000\n"
           "Bad input prints one line on standard error and exits with status 2.\n";
}
