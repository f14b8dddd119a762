// The drum grooves: one measure each on the General MIDI drum map, read once at start from the
// data file installed with the program (data/grooves.txt in the source tree, which says its
// format). The library is fixed once read, so a tick may read it without the lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kMaxGrooveSteps = 24;   // sixteenths of 6 / 4, 3 / 2 and 12 / 8
inline constexpr int kMaxGrooveHits = 96;    // four drums on every step of the longest measure
inline constexpr int kLowestDrumNote = 35;   // General MIDI's drum map: acoustic kick
inline constexpr int kHighestDrumNote = 81;  // ... open triangle

enum class GrooveGrid : std::uint8_t { Sixteenths, Triplets };

struct DrumHit {
    std::uint8_t step = 0;  // 0 to steps - 1
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;  // 1-127
};

// One measure: its hits, earliest step first.
struct DrumMeasure {
    int hitCount = 0;
    DrumHit hits[kMaxGrooveHits] = {};
};

struct Groove {
    std::string name;
    int meter = 0;     // index of the meter table
    std::string kind;  // what a meter change keeps ("plain", "busy", ...)
    GrooveGrid grid = GrooveGrid::Sixteenths;
    int steps = 0;        // steps of one measure
    DrumMeasure measure;  // every measure but the pass's last
    DrumMeasure fill;     // the pass's last measure
};

struct GrooveLibrary {
    std::vector<Groove> grooves;  // in the file's order
};

// Any thread. The steps of one measure of `meter` on `grid`: two to an eighth for sixteenths,
// three to a beat of the meter table for triplets; 0 for a meter outside the table.
int GrooveSteps(int meter, GrooveGrid grid);
// Any thread. Reads the text of a groove file into `library` (replacing what it held). False
// with `error` naming the line and the problem: an unknown word, a meter not in the table, a drum
// line that does not fill one measure of its grid, a note off the General MIDI drum map, a name
// twice, a groove without hits.
bool ParseGrooves(std::string_view text, GrooveLibrary& library, std::string& error);
// Window thread (or the export's). Reads the file at `path` (at most 1 MiB) and parses it.
bool LoadGrooveFile(const std::string& path, GrooveLibrary& library, std::string& error);
// Window thread (or the export's). Where the groove file is: PREFIX/share/sorvanta/grooves.txt
// beside the running program PREFIX/bin/..., else the source tree's own (a program run from its
// build folder).
std::string GrooveFilePath();
// Any thread. The index of the groove named `name`; -1 when there is none.
int FindGroove(const GrooveLibrary& library, std::string_view name);
