// What could come next: the table of moves between chords with their weights, and the ranking of
// the codes that could fill a slot between the chords before and after it. Codes are written in
// full, as theme files hold them ("O1/0", "D57/0").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/theme_document.h"
#include "harmony/harmony_types.h"

// One move of the table: from a chord to a chord, each named by related key and degree ("O5",
// "SR2"; the seventh and the bass do not count), with its weight. A chord that sounds the same
// triad as another (in C major D1 and O5) takes that one's moves.
enum class MoveMode : std::uint8_t { Any, Major, Minor };
struct ChordMove {
    std::string_view from;
    std::string_view to;
    int weight;
    MoveMode mode = MoveMode::Any;
};

// Any thread. The whole table, for the tests and whoever wants to read it.
std::vector<ChordMove> ChordMoveTable();

// Any thread. The weight of the move from code `from` to code `to` in key 0-23 (any other as
// key 0): the sum of the table's rows that match, 0 for none or an empty or unreadable code.
int MoveWeight(std::string_view from, std::string_view to, int key);
// Any thread. MoveWeight between every two of `codes` at once, row by row (from × codes.size()
// + to): what a search over many chords needs, without reading each row again for each pair.
std::vector<int> MoveWeightTable(std::span<const std::string> codes, int key);
// Any thread. The weight of code `code` in key 0-23 wherever it stands: the sum of the table's
// rows with an empty `from` that match, 0 for none or an empty or unreadable code.
int StandingWeight(std::string_view code, int key);

inline constexpr int kSuggestionCount = 8;

struct ChordSuggestion {
    std::string code;  // "D57/0"
    int score = 0;
};

// Any thread. The kSuggestionCount codes, best first, that could sit between `before` and
// `after` (either may be empty or "0": no chord there) in key 0-23: each triad in root position,
// and the dominant seventh where a degree gives one. No two sound the same notes.
std::vector<ChordSuggestion> RankChords(std::string_view before, std::string_view after, int key);

// Any thread. The chords nearest before and after playing position 0-15 (empty slots skipped,
// the loop coming round at its end; the one other chord of a theme counts only on its own side
// within the pass), ranked as RankChords does. A position outside 0-15 gives nothing.
std::vector<ChordSuggestion> SuggestForSlot(const ThemeDocument& doc, int position);
