// The command line of sorvanta-export.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/chord_chart.h"

enum class ExportAction {
    Events,
    Chords,
    MidiFile,
    AudioFile,
    MusicXml,
    Chart,
    DrumsList,
    Suggest,
    Recognise,
    Harmonise,
    Version,
    Help
};
// Which tick plays: the theme's own arpeggio switch unless an option says otherwise.
enum class ModeChoice { FromTheme, Block, Arpeggio };

// The most passes one run plays: more than a day of music at any usual tempo, while the longest
// pass (12/8 arpeggios, 192 ticks) keeps a .mid under about 120 MB, far inside the 32-bit track
// length, and a run under a few seconds.
inline constexpr int kMaxLoops = 10000;

struct ExportOptions {
    ExportAction action = ExportAction::Help;
    ModeChoice mode = ModeChoice::FromTheme;
    int loops = 1;       // passes over the sixteen slots, 1 to kMaxLoops
    bool click = false;  // the metronome's clicks too (not with --chords)
    int rate = 0;        // an audio file's sample rate (--rate): 44100 or 48000; 0: its format's own
    bool stems = false;  // an audio file per part instead of the mix (audio outputs only)
    // The instrument the names are written for (--chart and --chords only).
    Transposition transposition = Transposition::Concert;
    bool numerals = false;  // --chords only: a column of Roman numerals
    std::string drums;   // the groove to play (--drums NAME); empty: none
    int countIn = 0;     // measures of sticks before the first slot (--count-in N), 0 to 2
    int rangeFirst = 0;  // the loop range (--range A-B, 1-based there), playing positions 0-15
    int rangeLast = 15;
    int rampEvery = 0;    // the practice ramp (--ramp N:M[:LIMIT]): every N passes (0: off),
    int rampStep = 0;     // M BPM more,
    int rampLimit = 0;    // up to LIMIT (0: the tempo dialog's highest),
    int rampKeyMove = 0;  // and the key moved: 0 not, 1 a fifth, 2 a semitone
    int suggestSlot = 0;  // --suggest SLOT (1-based there): the playing position 0-15
    int recogniseKey = 0;  // --recognise KEY NOTE...: the key 0-23 and the MIDI notes held
    std::vector<int> recogniseNotes;
    std::string takePath;  // --harmonise TAKE.mid THEME
    std::string themePath;
    std::string outputPath;  // empty for --events, --chords and --suggest
};

// Reads the arguments after the program name. False with `error` set (one line,
// naming the problem) for an unknown option, --events with --chords, a bad --loops value, an
// option without its value, a --rate other than 44100 or 48000 or without an audio output (or
// 44100 for .opus), a missing or extra file name, or an output name that is neither .mid nor one
// of the audio formats. `--drums list` alone lists the grooves.
bool ParseExportOptions(const std::vector<std::string_view>& args, ExportOptions& options,
                        std::string& error);

// The text --help prints.
std::string ExportUsage();
