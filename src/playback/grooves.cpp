/*
 * Turns the text of a groove file into drum measures a tick can play, or into a message saying
 * what is wrong with it. The path comes from GrooveFilePath, LoadGrooveFile reads the bytes, and
 * ParseGrooves walks them line by line, letting the first word of each line decide what it means.
 * A groove is filled in place inside the library and checked by FinishGroove when the next one
 * starts or the text ends. The helpers put a bare problem in the error string; ParseGrooves adds
 * the line number and LoadGrooveFile the path.
 */
#include "playback/grooves.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "document/meters.h"

namespace {

// A word of the file in quotes, for a message. Built by appending: GCC 12 warns wrongly
// (-Wrestrict, its bug 105329) about a literal added to a temporary string.
std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted.append(text);
    quoted += '\'';
    return quoted;
}

constexpr std::size_t kMaxFileBytes = 1 << 20;

// Carriage returns count as blanks, so a file with CRLF line ends parses the same. Text of blanks
// alone comes back empty.
std::string_view Trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// The first word of `line` and, in `rest`, what follows it.
std::string_view FirstWord(std::string_view line, std::string_view& rest) {
    // Expects a trimmed line: a leading blank would give an empty word. Both results are views
    // into the caller's text and copy nothing.
    const std::size_t end = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : Trim(line.substr(end));
    return word;
}

// Blanks fail the test, so passing the whole rest of a line also rejects a second word.
bool IsName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// The meter whose text (as the meter cell shows it) is `text`; -1 for none.
int MeterOfText(std::string_view text) {
    for (int m = 0; m < kMeterCount; ++m) {
        // The whole text must match, inner blanks included: '3/4' does not find '3 / 4'.
        if (text == MeterAt(m)->text) return m;
    }
    return -1;
}

// A drum line: the note, then a character a step. False with `error` set.
bool ParseDrumLine(std::string_view line, const Groove& groove, DrumMeasure& measure,
                   std::string& error) {
    std::string_view steps;
    const std::string_view noteText = FirstWord(line, steps);
    int note = 0;
    for (const char c : noteText) {
        // Every first word that is not a keyword lands here, so this message also serves misspelt
        // ones. Testing the note before it grows keeps it at 1279 or less, however many digits
        // follow.
        if (c < '0' || c > '9' || note > 127) {
            error = Quoted(noteText) + " is not a drum note or a known word";
            return false;
        }
        note = note * 10 + (c - '0');
    }
    if (note < kLowestDrumNote || note > kHighestDrumNote) {
        error = "note " + std::string(noteText) + " is not on the General MIDI drum map (" +
                std::to_string(kLowestDrumNote) + " to " + std::to_string(kHighestDrumNote) + ")";
        return false;
    }
    int step = 0;
    for (const char c : steps) {
        // Bars and blanks take no step; they can group the characters for reading.
        if (c == '|' || c == ' ' || c == '\t') continue;
        if (c != '.' && (c < '1' || c > '9')) {
            error = std::string("a step is '.' or a digit 1 to 9, not '") + c + "'";
            return false;
        }
        // Steps beyond the measure are counted but not stored, so the message below can give the
        // line's full length and no hit lies outside the measure.
        if (step < groove.steps && c != '.') {
            if (measure.hitCount == kMaxGrooveHits) {
                error = "more than " + std::to_string(kMaxGrooveHits) + " hits in one measure";
                return false;
            }
            // The digit spreads over the MIDI velocities: 1 gives 7, 5 gives 67 and 9 gives 127.
            measure.hits[measure.hitCount++] =
                DrumHit{static_cast<std::uint8_t>(step), static_cast<std::uint8_t>(note),
                        static_cast<std::uint8_t>(15 * (c - '0') - 8)};
        }
        ++step;
    }
    if (step != groove.steps) {
        error = "the line has " + std::to_string(step) + " steps; one measure of " +
                MeterAt(groove.meter)->text + " in " +
                (groove.grid == GrooveGrid::Triplets ? "triplets" : "sixteenths") + " has " +
                std::to_string(groove.steps);
        return false;
    }
    return true;
}

// Each drum line appends its hits from step 0 on, so after a second line the list is out of order.
// The stable sort brings the steps together and keeps hits of one step in the order of their
// lines.
void SortHits(DrumMeasure& measure) {
    std::stable_sort(measure.hits, measure.hits + measure.hitCount,
                     [](const DrumHit& a, const DrumHit& b) { return a.step < b.step; });
}

// The end of a block: everything it needs is there.
bool FinishGroove(Groove& groove, std::string& error) {
    if (groove.steps == 0) {
        error = "groove '" + groove.name + "' needs a meter and a grid before its drums";
        return false;
    }
    if (groove.measure.hitCount == 0 || groove.fill.hitCount == 0) {
        error = "groove '" + groove.name + "' needs drums in its measure and in its fill";
        return false;
    }
    if (groove.kind.empty()) {
        error = "groove '" + groove.name + "' has no kind";
        return false;
    }
    SortHits(groove.measure);
    SortHits(groove.fill);
    return true;
}

}  // namespace

int GrooveSteps(int meter, GrooveGrid grid) {
    const Meter* m = MeterAt(meter);
    if (m == nullptr) return 0;
    const int eighths = m->beatsPerMeasure * m->eighthsPerBeat;
    // Four beats of two eighths make 16 sixteenths or 12 triplet steps; two beats of three eighths
    // make 12 or 6.
    return grid == GrooveGrid::Sixteenths ? 2 * eighths : 3 * m->beatsPerMeasure;
}

bool ParseGrooves(std::string_view text, GrooveLibrary& library, std::string& error) {
    library.grooves.clear();
    Groove* groove = nullptr;
    bool inFill = false;
    int lineNumber = 0;
    // Each failure leaves the library empty, never half read. This also ends the life of the
    // groove being filled, so the caller must return at once.
    const auto fail = [&](const std::string& problem) {
        error = "line " + std::to_string(lineNumber) + ": " + problem;
        library.grooves.clear();
        return false;
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        std::string_view rest;
        const std::string_view word = FirstWord(line, rest);
        if (word == "groove") {
            // The previous groove must be finished before emplace_back below, which may move the
            // grooves and leave the old pointer dangling.
            if (groove != nullptr && !FinishGroove(*groove, error)) return fail(error);
            if (!IsName(rest)) return fail("a groove's name is one word, not '" +
                                           std::string(rest) + "'");
            if (FindGroove(library, rest) >= 0)
                return fail("groove '" + std::string(rest) + "' is named twice");
            groove = &library.grooves.emplace_back();
            groove->name = rest;
            inFill = false;
            continue;
        }
        if (groove == nullptr) return fail(Quoted(line) + " before the first groove");
        // Stored hits are tied to the step count they were read with, so the meter and the grid
        // may not change after them. A line of rests stores none and does not count.
        const bool drumsBegun = groove->measure.hitCount > 0 || inFill;
        if (word == "meter" || word == "grid") {
            if (drumsBegun) return fail(Quoted(word) + " after the drums");
            if (word == "meter") {
                groove->meter = MeterOfText(rest);
                if (groove->meter < 0)
                    return fail(Quoted(rest) + " is not a meter (e.g. '3 / 4')");
            } else if (rest == "sixteenths" || rest == "triplets") {
                groove->grid = rest == "triplets" ? GrooveGrid::Triplets : GrooveGrid::Sixteenths;
            } else {
                return fail("the grid is sixteenths or triplets, not '" + std::string(rest) + "'");
            }
            // Zero makes the next drum line work the count out from the meter and grid then in
            // force.
            groove->steps = 0;  // set again once both are known
        } else if (word == "kind") {
            if (!IsName(rest)) return fail("a kind is one word, not '" + std::string(rest) + "'");
            groove->kind = rest;
        } else if (word == "fill") {
            if (inFill) return fail("a second fill");
            inFill = true;
        } else {
            if (groove->steps == 0) groove->steps = GrooveSteps(groove->meter, groove->grid);
            std::string problem;
            if (!ParseDrumLine(line, *groove, inFill ? groove->fill : groove->measure, problem))
                return fail(problem);
        }
    }
    // No further groove line follows the last block, so it is checked here; an error carries the
    // number of the text's last line.
    if (groove != nullptr && !FinishGroove(*groove, error)) return fail(error);
    if (library.grooves.empty()) return fail("no groove");
    return true;
}

bool LoadGrooveFile(const std::string& path, GrooveLibrary& library, std::string& error) {
    // The deleter closes the file on every return and is not called when the open failed.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    if (!file) {
        error = "cannot read '" + path + "'";
        return false;
    }
    // One byte more than the limit tells a file of exactly 1 MiB, which is accepted, from a larger
    // one.
    std::string text(kMaxFileBytes + 1, '\0');
    const std::size_t size = std::fread(text.data(), 1, text.size(), file.get());
    if (size > kMaxFileBytes) {
        error = "'" + path + "' is larger than 1 MiB";
        return false;
    }
    text.resize(size);
    // A file that cannot be opened or is too large leaves the library as it was; one that fails to
    // parse empties it.
    if (!ParseGrooves(text, library, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string GrooveFilePath() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink writes no terminating zero, so the string is built from the returned length. A
        // program at /usr/bin/x looks in /usr/bin/../share.
        std::string folder(exe, static_cast<std::size_t>(n));
        folder.resize(folder.rfind('/'));
        const std::string installed = folder + "/../share/sorvanta/grooves.txt";
        if (access(installed.c_str(), R_OK) == 0) return installed;
    }
    return SORVANTA_SOURCE_DATA_DIR "/grooves.txt";
}

// Names are compared exactly, case included. ParseGrooves relies on this search to keep them
// unique.
int FindGroove(const GrooveLibrary& library, std::string_view name) {
    for (std::size_t i = 0; i < library.grooves.size(); ++i) {
        if (library.grooves[i].name == name) return static_cast<int>(i);
    }
    return -1;
}
