/*
 * Takes the tool's arguments through to one result: text on the given stream or a file at the
 * output path. Actions that need no started playback are answered first; the rest load a theme
 * into a VirtualPlayback, which carries the engine, its timer and the chosen mode through the
 * later steps. The order matters: the paths and groove name are checked, the theme is loaded, the
 * playing options are set, playback starts, and only then do the writers run, since they read what
 * the start resolved. A failure ends in Fail, whose status the caller returns.
 */
#include "export/export_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <cstring>
#include <string>

#include "document/theme_document.h"
#include "export/audio_export.h"
#include "export/audio_file.h"
#include "export/chart_export.h"
#include "export/chord_lines.h"
#include "export/event_lines.h"
#include "export/export_options.h"
#include "export/export_output.h"
#include "export/midi_export.h"
#include "export/virtual_playback.h"
#include "midi/synth_out.h"
#include "document/meters.h"
#include "playback/count_in.h"
#include "playback/drums.h"
#include "playback/grooves.h"
#include "playback/lead_sheet.h"
#include "playback/loop_range.h"
#include "playback/metronome.h"
#include "playback/ramp.h"
#include "playback/take_melody.h"
#include "themefile/theme_file.h"

namespace {

// Returns the status as well as printing, so a caller can end with `return Fail(...)`; a failed
// write therefore gives the same status as bad input.
int Fail(std::FILE* err, const std::string& problem) {
    std::fprintf(err, "sorvanta-export: %s\n", problem.c_str());
    return kBadInputStatus;
}

// The theme reader only says whether it could read a file; this says why not. Only regular
// files are themes (or takes, `what` says which): a folder or a device is refused before
// anything is read.
bool CheckFileReadable(const std::string& path, std::string& error, const char* what = "theme") {
    // Built before the system calls, so nothing runs between a failing call and the reading of
    // errno.
    const std::string problem = std::string("cannot read ") + what + " '" + path + "': ";
    struct stat info {};
    // stat follows links, so a link to a regular file passes.
    if (stat(path.c_str(), &info) != 0) {
        error = problem + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = problem + (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
        return false;
    }
    // O_NONBLOCK: should the name have turned into a FIFO meanwhile, the open still returns.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = problem + std::strerror(errno);
        return false;
    }
    // The open only tests permission; the readers open the path again themselves.
    close(fd);
    return true;
}

bool ChooseArpeggio(ModeChoice mode, const ThemeDocument& doc) {
    switch (mode) {
        case ModeChoice::Block:
            return false;
        case ModeChoice::Arpeggio:
            return true;
        case ModeChoice::FromTheme:
            break;
    }
    // Only FromTheme gets here: a theme whose arpeggio text reads as 0 plays blocks, any other
    // number arpeggios.
    return TextToInt(doc.arpeggio) != 0;
}

// The name a theme goes by: its file name up to ".txt".
std::string ThemeTitle(const std::string& path) {
    // For "songs/blue.txt" the part handed on is "blue.txt"; a path without a slash is handed on
    // whole.
    const std::size_t slash = path.rfind('/');
    ThemeName name;
    ThemeNameFromTitle(slash == std::string::npos ? path : path.substr(slash + 1), name);
    // An empty name falls back to a fixed title, so the writers are not given an empty one. The
    // view is copied because `name` ends with this function.
    return name.view().empty() ? std::string("Sorvanta") : std::string(name.view());
}

int ExportMidiFile(VirtualPlayback& run, const ExportOptions& options, std::FILE* err) {
    MidiGrid grid;
    std::string error;
    if (!WriteMidiFile(run, options.loops, ThemeTitle(options.themePath), options.outputPath, grid,
                       error)) {
        return Fail(err, error);
    }
    // WriteMidiFile fills `grid` while it builds the tempo map, so the flag is read only
    // afterwards. The file is already in place by then, which is why this warns and still returns
    // 0.
    if (grid.tempoClamped) {
        std::fprintf(err,
                     "sorvanta-export: warning: the tempo is slower than a MIDI file can state; "
                     "'%s' plays at its slowest\n",
                     options.outputPath.c_str());
    }
    return 0;
}

int ExportAudioFile(VirtualPlayback& run, const ExportOptions& options, std::FILE* err) {
    AudioFormat format = AudioFormat::Wav;
    AudioFormatFor(options.outputPath, format);
    std::string error;
    const int rate = AudioFormatRate(format, options.rate);
    // One synthesizer for the mix, one per stem.
    const std::vector<Stem> stems =
        StemsOf(MetronomeOn(run.engine) || options.countIn > 0, !options.drums.empty());
    // This vector owns the synthesizers and synthPointers only borrows them. Growing it moves the
    // owners, not the synthesizers, so pointers taken earlier in the loop stay good.
    std::vector<std::unique_ptr<OfflineSynth>> synths;
    std::vector<OfflineSynth*> synthPointers;
    // With stems chosen and three in the list this makes three synthesizers, in the order of
    // `stems`; a plain mix makes one, however long the list is.
    for (std::size_t i = 0; i < (options.stems ? stems.size() : 1); ++i) {
        synths.push_back(MakeOfflineSynth(&error, rate));
        // Every synthesizer is made before either writer is called, so a failure here returns
        // before any audio is written.
        if (!synths.back()) return Fail(err, error.empty() ? "no General MIDI SoundFont found" : error);
        synthPointers.push_back(synths.back().get());
    }
    const std::string title = ThemeTitle(options.themePath);
    const bool written =
        options.stems ? WriteAudioStems(run, options.loops, stems, synthPointers, format, rate,
                                        title, options.outputPath, error)
                      : WriteAudioFile(run, options.loops, *synths.front(), format, rate,
                                       title, options.outputPath, error);
    if (!written) return Fail(err, error);
    return 0;
}

// The export's one thread: its ticks run on it too, so nothing else holds the playback lock.
int ExportMusicXml(VirtualPlayback& run, const ExportOptions& options,
                   std::FILE* err) NO_THREAD_SAFETY_ANALYSIS {
    std::array<ChordName, kSlotCount> names;
    // The frame and the resolved chords exist only once playback has started, so this must run
    // after StartVirtualPlayback.
    SlotChordNames(run.engine.doc, run.engine.frame, run.engine.resolved, names);
    LeadSheet sheet;
    std::string error;
    if (!ThemeLeadSheet(run.engine.doc, names, run.arpeggio, TickPeriodMs(run),
                        ThemeTitle(options.themePath), sheet)) {
        return Fail(err, "the theme has no step period");
    }
    // The whole text is made before the output is opened, so a theme that yields no sheet creates
    // no temporary.
    const std::string text = MusicXmlText(sheet);
    AtomicFile file;
    // The chain stops at the first step that fails: a short write never reaches the rename, and
    // `error` holds the reason of the step that stopped it.
    if (!OpenExportOutput(options.outputPath, file, error) ||
        !WriteAtomicFile(file, text.data(), text.size(), error) ||
        !CommitExportOutput(file, error)) {
        return Fail(err, error);
    }
    return 0;
}

int WriteText(const std::string& text, std::FILE* out, std::FILE* err) {
    // stdio may hold the text in its buffer, so a full disk or a closed pipe can show only at the
    // flush; checking fwrite alone would report success too early.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
        return Fail(err, "cannot write to standard output");
    return 0;
}

// Every groove, one a line: its name, a tab, its meter as the meter cell shows it.
int ListDrums(const GrooveLibrary& library, std::FILE* out, std::FILE* err) {
    std::string text;
    for (const Groove& groove : library.grooves) {
        text += groove.name + '\t' + MeterAt(groove.meter)->text + '\n';
    }
    return WriteText(text, out, err);
}

// The bytes of a take's .mid; a take file is small, so more than 64 MiB is no take.
bool ReadTakeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    constexpr std::size_t kMaxTakeFile = 64u << 20;
    if (!CheckFileReadable(path, error, "take")) return false;
    const std::string problem = "cannot read take '" + path + "': ";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = problem + std::strerror(errno);
        return false;
    }
    // One byte more than the limit tells a file of the largest size from a larger one: 67,108,864
    // bytes read is accepted, 67,108,865 means too large. No more than that is ever read.
    bytes.resize(kMaxTakeFile + 1);
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    bytes.resize(read);
    if (failed || read > kMaxTakeFile) {
        error = problem + (failed ? "read error" : "larger than 64 MiB");
        return false;
    }
    return true;
}

// --harmonise: the three proposals in the theme's key, one a line, the codes space-separated.
int Harmonise(const ExportOptions& options, std::FILE* out, std::FILE* err) {
    std::string error;
    if (!CheckFileReadable(options.themePath, error)) return Fail(err, error);
    // Playback is never started here; the proposals need only the loaded document, so the theme is
    // read before the take.
    VirtualPlayback run;
    if (!LoadTheme(run, options.themePath))
        return Fail(err, "cannot read theme '" + options.themePath + "'");
    std::vector<std::uint8_t> bytes;
    if (!ReadTakeFile(options.takePath, bytes, error)) return Fail(err, error);
    std::vector<HarmonyProposal> proposals;
    if (!HarmoniseTakeFile(bytes, run.engine.doc, proposals, error))
        return Fail(err, "take '" + options.takePath + "': " + error);
    std::string text;
    for (const HarmonyProposal& proposal : proposals) {
        for (int p = 0; p < kSlotCount; ++p) {
            // The space goes before each code but the first, so no line ends in one.
            if (p > 0) text += ' ';
            text += proposal.codes[p];
        }
        text += '\n';
    }
    return WriteText(text, out, err);
}

// The listings of a loaded theme, which Play alone prepares: --suggest and --chords.
int WriteListing(VirtualPlayback& run, const ExportOptions& options, std::FILE* out,
                 std::FILE* err) {
    // Play resolves the theme and places the frame the names are spelled in.
    StartVirtualPlayback(run, false);
    if (options.action == ExportAction::Suggest) {
        std::string text;
        AppendSuggestionLines(run.engine, options.suggestSlot, text);
        return WriteText(text, out, err);
    }
    // The chord lines go straight to `out` rather than through WriteText, so their failure is
    // reported here.
    if (!WriteChordLines(run.engine, out, {options.numerals, options.transposition}))
        return Fail(err, "cannot write to standard output");
    return 0;
}

// What plays beyond the theme: the clicks, the count-in, the loop range, the ramp, the groove.
void ApplyPlayingOptions(VirtualPlayback& run, const ExportOptions& options,
                         const GrooveLibrary& grooves) {
    // The option only switches the metronome on; without it the engine's own setting stands.
    if (options.click) SetMetronome(run.engine, true);
    SetCountIn(run.engine, options.countIn);
    SetLoopStart(run.engine, options.rangeFirst);
    SetLoopEnd(run.engine, options.rangeLast);
    SetRamp(run.engine, options.rampEvery, options.rampStep, options.rampLimit,
            static_cast<RampKeyMove>(options.rampKeyMove));
    if (!options.drums.empty()) {
        // The engine keeps a pointer, so the library must outlive the playback. It is set before
        // SetDrums because the index from FindGroove counts within this library; RunExport has
        // already refused a name that is not found.
        run.engine.grooves = &grooves;
        SetDrums(run.engine, FindGroove(grooves, options.drums));
    }
}

// What a started playback writes: the event lines, or a file.
int WritePlayed(VirtualPlayback& run, const ExportOptions& options, std::FILE* out,
                std::FILE* err) {
    // Event lines come before the period check, so a theme whose timer was never armed can still
    // be listed; the file actions below are refused without a period.
    if (options.action == ExportAction::Events) {
        if (!WriteEventLines(run, options.loops, out))
            return Fail(err, "cannot write to standard output");
        return 0;
    }
    // TickPeriodMs gives 0 when the start left the timer unarmed.
    if (TickPeriodMs(run) < 1) {
        return Fail(err, "theme '" + options.themePath +
                             "' has no step period (a tempo below 1 BPM or a meter outside 0-" +
                             std::to_string(kMeterCount - 1) + ")");
    }
    if (options.action == ExportAction::MusicXml) return ExportMusicXml(run, options, err);
    if (options.action == ExportAction::Chart) {
        std::string error;
        if (!WriteChartFile(run, options.transposition, ThemeTitle(options.themePath),
                            options.outputPath, error)) {
            return Fail(err, error);
        }
        return 0;
    }
    return options.action == ExportAction::MidiFile ? ExportMidiFile(run, options, err)
                                                    : ExportAudioFile(run, options, err);
}

}  // namespace

int RunExport(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err) {
    ExportOptions options;
    std::string error;
    if (!ParseExportOptions(args, options, error)) return Fail(err, error);
    if (options.action == ExportAction::Help) {
        std::fputs(ExportUsage().c_str(), out);
        return 0;
    }
    if (options.action == ExportAction::Version) {
        std::fprintf(out, "sorvanta-export %s\n", SORVANTA_VERSION);
        return 0;
    }

    if (options.action == ExportAction::Harmonise) return Harmonise(options, out, err);
    if (options.action == ExportAction::Recognise) {
        std::string text;
        // A false result still leaves a line in `text`, so the note goes to `err`, the line is
        // written and the status stays 0.
        if (!AppendRecognisedLine(options.recogniseKey, options.recogniseNotes, text)) {
            std::fputs("sorvanta-export: no code of the key strikes these notes; nearest shown\n",
                       err);
        }
        return WriteText(text, out, err);
    }

    // Declared before `run`, so it is destroyed after the engine that points to it.
    GrooveLibrary grooves;
    if (options.action == ExportAction::DrumsList || !options.drums.empty()) {
        if (!LoadGrooveFile(GrooveFilePath(), grooves, error)) return Fail(err, error);
        if (options.action == ExportAction::DrumsList) return ListDrums(grooves, out, err);
        // Checked before the theme is touched; ApplyPlayingOptions later passes the index on
        // without asking again.
        if (FindGroove(grooves, options.drums) < 0) {
            return Fail(err, "no groove named '" + options.drums + "' (--drums list names them)");
        }
    }

    if (!CheckFileReadable(options.themePath, error)) return Fail(err, error);
    // The finished output is renamed over its path, so writing onto the theme would replace it.
    // The comparison is by file rather than by spelling, so "a.txt" and "./a.txt" count as one.
    // Event lines go to `out` and have no such path.
    if (options.action != ExportAction::Events &&
        IsSameFile(options.themePath, options.outputPath)) {
        return Fail(err, "output '" + options.outputPath + "' is the theme itself");
    }
    VirtualPlayback run;
    if (!LoadTheme(run, options.themePath))
        return Fail(err, "cannot read theme '" + options.themePath + "'");
    // The listings leave before the playing options are applied, so count-in, loop range, ramp and
    // drums do not touch them.
    if (options.action == ExportAction::Suggest || options.action == ExportAction::Chords)
        return WriteListing(run, options, out, err);
    ApplyPlayingOptions(run, options, grooves);
    // The mode is chosen only after loading, because FromTheme reads it from the document.
    StartVirtualPlayback(run, ChooseArpeggio(options.mode, run.engine.doc));
    return WritePlayed(run, options, out, err);
}
