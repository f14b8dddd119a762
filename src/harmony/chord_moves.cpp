#include "harmony/chord_moves.h"

#include <algorithm>
#include <array>

#include "harmony/chord_code.h"
#include "harmony/key_tables.h"

namespace {

// The moves, in C major unless a row says otherwise (C major: D is G major, S is F major, R is
// A minor, DR is E minor, SR is D minor, P is C minor; in A minor: D is E minor, S D minor, R C
// major, DR G major, SR F major, P A major). A row with an empty `from` is a chord's weight
// wherever it stands. A row naming a seventh ("S57") counts for that seventh chord only; any other
// row counts for the triad of the chord, whether it has a seventh or not.
constexpr ChordMove kMoves[] = {
    // Dominant to tonic, and the deceptive move to the sixth degree.
    {"O5", "O1", 10},
    {"O7", "O1", 6},
    {"O5", "O6", 7},
    // The pre-dominants to the dominant, and the plagal move.
    {"O2", "O5", 9},
    {"O4", "O5", 8},
    {"O2", "O7", 3},
    {"O4", "O7", 3},
    {"O4", "O1", 5},
    // The descending fifths and thirds that lead there from the tonic.
    {"O1", "O4", 6},
    {"O1", "O5", 5},
    {"O1", "O6", 5},
    {"O1", "O2", 4},
    {"O1", "O3", 3, MoveMode::Major},
    {"O6", "O2", 6},
    {"O6", "O4", 6},
    {"O6", "O5", 3},
    {"O3", "O6", 6, MoveMode::Major},
    {"O3", "O4", 4, MoveMode::Major},
    {"O4", "O2", 4},
    {"O4", "O6", 2},
    // The applied dominants: each related key's dominant leads to that key's tonic (D5 before O5
    // in minor as well, where the dominant is major), and the tonic leads to them.
    {"D5", "O5", 10},
    {"S57", "S1", 9},
    {"R5", "R1", 9},
    {"DR5", "DR1", 9},
    {"SR5", "SR1", 9},
    {"R7", "R1", 6},
    {"O1", "D5", 3},
    {"O6", "D5", 3},
    {"O1", "S57", 4},
    {"O1", "R5", 3},
    {"O1", "SR5", 3},
    // The parallel key's chords: in major the minor subdominant, the flat sixth and the
    // half-diminished second; in minor the major subdominant and the major tonic after V.
    {"O4", "P4", 5, MoveMode::Major},
    {"P4", "O1", 7, MoveMode::Major},
    {"O1", "P4", 3, MoveMode::Major},
    {"O1", "P6", 3, MoveMode::Major},
    {"P6", "O5", 6, MoveMode::Major},
    {"P6", "O1", 4, MoveMode::Major},
    {"P2", "O5", 5, MoveMode::Major},
    {"O1", "P4", 3, MoveMode::Minor},
    {"P4", "O1", 3, MoveMode::Minor},
    {"O5", "P1", 5, MoveMode::Minor},
    // The relative key's chords in minor: the major third degree and the flat seventh.
    {"O1", "R1", 4, MoveMode::Minor},
    {"R1", "O4", 5, MoveMode::Minor},
    {"O6", "R5", 4, MoveMode::Minor},
    {"O4", "R5", 3, MoveMode::Minor},
    {"R5", "O1", 5, MoveMode::Minor},
    // Wherever it stands.
    {"", "O1", 3},
    {"", "O4", 2},
    {"", "O5", 2},
    {"", "O6", 2},
    {"", "O2", 1},
    {"", "O3", 1, MoveMode::Major},
    {"", "R1", 1, MoveMode::Minor},
};

// The pitch classes of a chord, one bit each (C = bit 0).
using ClassSet = unsigned;

struct CodeChord {
    bool valid = false;
    bool seventh = false;
    ClassSet triad = 0;
    ClassSet full = 0;         // the triad and, for a seventh chord, its seventh
    ClassSet withSeventh = 0;  // the triad and the degree's seventh, whether the code has it or not
    int root = 0;              // pitch class
};

int PitchClass(int note) {
    return ((note % 12) + 12) % 12;
}

CodeChord ChordOfCode(std::string_view code, int key) {
    const ChordCodeReading reading = ReadChordCode(code);
    CodeChord chord;
    if (!reading.prefix.recognised || reading.degree < '1' || reading.degree > '7') return chord;
    const DegreeChord notes = BuildDegreeChord(
        PitchFrame{}, RelatedKeySpelling(reading.prefix.related, key), reading.degree - '0');
    chord.valid = true;
    chord.seventh = reading.seventh;
    for (int n = 0; n < 3; ++n) chord.triad |= 1u << PitchClass(notes.note[n]);
    chord.withSeventh = chord.triad | 1u << PitchClass(notes.note[3]);
    chord.full = chord.seventh ? chord.withSeventh : chord.triad;
    chord.root = PitchClass(notes.note[0]);
    return chord;
}

bool ModeMatches(MoveMode mode, int key) {
    const bool minor = key >= 12 && key <= 23;
    return mode == MoveMode::Any || (mode == MoveMode::Minor) == minor;
}

// Whether the table's code `row` names the chord `chord`.
bool RowNames(std::string_view row, const CodeChord& chord, int key) {
    const CodeChord named = ChordOfCode(row, key);
    if (!named.valid || !chord.valid) return false;
    if (named.seventh) return chord.seventh && chord.full == named.full;
    // A seventh chord counts as its triad only with the seventh the row's degree has: G7 is the
    // dominant of C major, C7 is not its tonic.
    return chord.triad == named.triad && (!chord.seventh || chord.full == named.withSeventh);
}

int Weight(const CodeChord& from, const CodeChord& to, int key) {
    int weight = 0;
    for (const ChordMove& move : kMoves) {
        if (move.from.empty() || !ModeMatches(move.mode, key)) continue;
        if (RowNames(move.from, from, key) && RowNames(move.to, to, key)) weight += move.weight;
    }
    return weight;
}

int StandingWeight(const CodeChord& chord, int key) {
    int weight = 0;
    for (const ChordMove& move : kMoves) {
        if (move.from.empty() && ModeMatches(move.mode, key) && RowNames(move.to, chord, key))
            weight += move.weight;
    }
    return weight;
}

int NormalKey(int key) {
    return key >= 0 && key <= 23 ? key : 0;
}

// Whether the chord of `code` in `key` is a dominant seventh (major triad, minor seventh).
bool IsDominantSeventh(const CodeChord& chord) {
    const auto has = [&](int above) { return (chord.full >> ((chord.root + above) % 12)) & 1u; };
    return chord.seventh && has(4) && has(7) && has(10);
}

}  // namespace

std::vector<ChordMove> ChordMoveTable() {
    return {std::begin(kMoves), std::end(kMoves)};
}

int MoveWeight(std::string_view from, std::string_view to, int key) {
    key = NormalKey(key);
    return Weight(ChordOfCode(from, key), ChordOfCode(to, key), key);
}

std::vector<int> MoveWeightTable(std::span<const std::string> codes, int key) {
    key = NormalKey(key);
    const std::size_t n = codes.size();
    std::vector<CodeChord> chords;
    for (const std::string& code : codes) chords.push_back(ChordOfCode(code, key));
    std::vector<int> weights(n * n, 0);
    std::vector<std::size_t> from;
    std::vector<std::size_t> to;
    for (const ChordMove& move : kMoves) {
        if (move.from.empty() || !ModeMatches(move.mode, key)) continue;
        from.clear();
        to.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (RowNames(move.from, chords[i], key)) from.push_back(i);
            if (RowNames(move.to, chords[i], key)) to.push_back(i);
        }
        for (const std::size_t f : from) {
            for (const std::size_t t : to) weights[f * n + t] += move.weight;
        }
    }
    return weights;
}

int StandingWeight(std::string_view code, int key) {
    key = NormalKey(key);
    return StandingWeight(ChordOfCode(code, key), key);
}

std::vector<ChordSuggestion> RankChords(std::string_view before, std::string_view after, int key) {
    key = NormalKey(key);
    const CodeChord previous = ChordOfCode(before, key);
    const CodeChord next = ChordOfCode(after, key);
    struct Candidate {
        std::string code;
        CodeChord chord;
        int score;
    };
    std::vector<Candidate> candidates;
    // A chord that two related keys hold goes by the nearer key's code: the key itself, then its
    // relative and parallel keys, then the keys a fifth away and their relatives.
    constexpr RelatedKey kNearness[kRelatedKeyCount] = {
        RelatedKey::O, RelatedKey::R,  RelatedKey::P, RelatedKey::D,
        RelatedKey::S, RelatedKey::DR, RelatedKey::SR};
    for (const RelatedKey related : kNearness) {
        for (int degree = 1; degree <= 7; ++degree) {
            for (const bool seventh : {false, true}) {
                std::string code = WriteChordCode(related, degree, seventh, 0);
                const CodeChord chord = ChordOfCode(code, key);
                if (seventh && !IsDominantSeventh(chord)) continue;
                // A chord a nearer code already sounds (D1 is O5 in a major key) is left out.
                const bool sounded =
                    std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& other) {
                        return other.chord.full == chord.full && other.chord.root == chord.root;
                    });
                if (sounded) continue;
                const int onward = next.valid ? Weight(chord, next, key) : 0;
                int score = StandingWeight(chord, key) + onward;
                if (previous.valid) score += Weight(previous, chord, key);
                // A seventh comes before its triad where it leads on to the next chord.
                if (seventh) score += onward > 0 ? 1 : -1;
                candidates.push_back({std::move(code), chord, score});
            }
        }
    }
    // Equal scores keep that order of related keys, and the degrees' order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<ChordSuggestion> ranked;
    for (std::size_t i = 0; i < candidates.size() && i < kSuggestionCount; ++i) {
        ranked.push_back({candidates[i].code, candidates[i].score});
    }
    return ranked;
}

std::vector<ChordSuggestion> SuggestForSlot(const ThemeDocument& doc, int position) {
    if (position < 0 || position >= kSlotCount) return {};
    const auto holds = [&](int p) {
        return ReadChordCode(SlotText(doc, p).view()).prefix.recognised;
    };
    // The nearest slot with a chord `step` (+1 or -1) at a time, the loop coming round; -1: none.
    const auto nearest = [&](int step) {
        for (int n = 1; n < kSlotCount; ++n) {
            const int p = (position + step * n + kSlotCount) % kSlotCount;
            if (holds(p)) return p;
        }
        return -1;
    };
    int before = nearest(-1);
    int after = nearest(+1);
    // A theme with one other chord has it on both sides; it counts on the side where it stands
    // within the pass (before the slot or after it), not again round the loop.
    if (before >= 0 && before == after) (after > position ? before : after) = -1;
    const auto code = [&](int p) { return p < 0 ? std::string_view() : SlotText(doc, p).view(); };
    return RankChords(code(before), code(after), TextToInt(doc.key));
}
