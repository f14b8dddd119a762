#include "harmony/melody_harmonise.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "harmony/chord_code.h"
#include "harmony/chord_moves.h"
#include "harmony/key_tables.h"

namespace {

// What one slot's cover is worth against the moves' weights (a strong move weighs about 10).
constexpr double kCoverWeight = 14.0;
// A note outside the chord costs as much as a chord tone earns.
constexpr double kOutsideCost = 1.0;
// A chord tone that carries less than this share of an even share of the slot is missing in part:
// a seventh chord is not chosen for a passing note that happens to be its seventh.
constexpr double kEvenShareFloor = 0.6;
constexpr double kMissingCost = 10.0;
// The moves weigh a little less than the cover of one slot; what stands alone less still.
constexpr double kMoveScale = 1.0;
constexpr double kStandingScale = 0.5;
// The chords the first slot may start from: the best covers of slot 0 only.
constexpr int kStartChords = 8;

int PitchClass(int note) {
    return ((note % 12) + 12) % 12;
}

// Any thread. Adds weight `w` per slot-length to pitch class `pc` of the slot from `from` to `to`
// (both within one slot, relative to its start).
void AddPart(PitchWeights& weights, int pc, double from, double to, double firstBeat) {
    if (to <= from) return;
    const double strong = std::max(0.0, std::min(to, firstBeat) - from);
    weights[pc] += (to - from) + strong;
}

double LocalScore(const PitchWeights& w, const HarmonyChord& chord) {
    double total = 0;
    double inside = 0;
    for (int pc = 0; pc < 12; ++pc) {
        total += w[pc];
        if ((chord.classes >> pc) & 1u) inside += w[pc];
    }
    if (total <= 0) return 0;
    const double floor = kEvenShareFloor / chord.tones;
    double missing = 0;
    for (int pc = 0; pc < 12; ++pc) {
        if ((chord.classes >> pc) & 1u) missing += std::max(0.0, floor - w[pc] / total);
    }
    return (inside - kOutsideCost * (total - inside)) / total - kMissingCost * missing;
}

// One entry of a chord's short list at a slot: the path's score and where it came from.
struct PathEnd {
    double score = -1e300;
    int previous = -1;  // the chord at the slot before
    int rank = 0;       // which of that chord's entries
};

// Inserts into the list (best first, at most `count`) when it is good enough.
void Offer(std::vector<PathEnd>& list, int count, const PathEnd& entry) {
    if (static_cast<int>(list.size()) == count && entry.score <= list.back().score) return;
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const PathEnd& e) { return entry.score > e.score; });
    list.insert(at, entry);
    if (static_cast<int>(list.size()) > count) list.pop_back();
}

}  // namespace

MelodySlots FoldMelody(std::span<const MelodyNote> notes, double beatsPerSlot) {
    MelodySlots slots{};
    const double firstBeat = beatsPerSlot > 2 ? 1.0 / beatsPerSlot : 0.5;
    for (const MelodyNote& note : notes) {
        const double start = std::max(0.0, note.start);
        if (note.end <= start) continue;
        const int pc = PitchClass(note.note);
        for (double slot = std::floor(start); slot < note.end; slot += 1) {
            const double from = std::max(start, slot) - slot;
            const double to = std::min(note.end, slot + 1) - slot;
            const int p = static_cast<int>(std::fmod(slot, kSlotCount));
            AddPart(slots[p], pc, from, to, firstBeat);
        }
    }
    return slots;
}

Harmoniser BuildHarmoniser(int key) {
    Harmoniser h;
    h.key = key >= 0 && key <= 23 ? key : 0;
    // A chord two related keys hold goes by the nearer key's code, as the suggestions name it.
    constexpr RelatedKey kNearness[kRelatedKeyCount] = {
        RelatedKey::O, RelatedKey::R,  RelatedKey::P, RelatedKey::D,
        RelatedKey::S, RelatedKey::DR, RelatedKey::SR};
    for (const RelatedKey related : kNearness) {
        const KeySpellingResult spelling = RelatedKeySpelling(related, h.key);
        for (int degree = 1; degree <= 7; ++degree) {
            const DegreeChord notes = BuildDegreeChord(PitchFrame{}, spelling, degree);
            for (const int tones : {3, 4}) {
                unsigned classes = 0;
                for (int n = 0; n < tones; ++n) classes |= 1u << PitchClass(notes.note[n]);
                const bool known =
                    std::any_of(h.chords.begin(), h.chords.end(),
                                [&](const HarmonyChord& c) { return c.classes == classes; });
                if (known || std::popcount(classes) != tones) continue;
                h.chords.push_back(
                    {WriteChordCode(related, degree, tones == 4, 0), classes, tones});
            }
        }
    }
    std::vector<std::string> codes;
    for (const HarmonyChord& chord : h.chords) {
        codes.push_back(chord.code);
        h.standing.push_back(StandingWeight(chord.code, h.key));
    }
    h.moves = MoveWeightTable(codes, h.key);
    return h;
}

std::vector<HarmonyProposal> Harmonise(const Harmoniser& h, const MelodySlots& melody, int count) {
    const int n = static_cast<int>(h.chords.size());
    if (n == 0 || count <= 0) return {};
    // What each chord is worth in each slot alone: its cover and its standing weight.
    std::vector<double> local(static_cast<std::size_t>(kSlotCount * n));
    for (int p = 0; p < kSlotCount; ++p) {
        for (int c = 0; c < n; ++c) {
            local[p * n + c] =
                kCoverWeight * LocalScore(melody[p], h.chords[c]) + kStandingScale * h.standing[c];
        }
    }
    const auto move = [&](int from, int to) { return kMoveScale * h.moves[from * n + to]; };

    // The loop comes round: each start chord is searched apart, and the move from the last slot
    // back to it counts at the end.
    std::vector<int> starts(n);
    for (int c = 0; c < n; ++c) starts[c] = c;
    std::stable_sort(starts.begin(), starts.end(),
                     [&](int a, int b) { return local[a] > local[b]; });
    starts.resize(std::min(n, kStartChords));

    struct Found {
        double score;
        std::array<int, kSlotCount> path;
    };
    std::vector<Found> found;
    std::vector<std::vector<PathEnd>> lists(static_cast<std::size_t>(kSlotCount * n));
    for (const int start : starts) {
        for (auto& list : lists) list.clear();
        lists[start].push_back({local[start], -1, 0});
        for (int p = 1; p < kSlotCount; ++p) {
            for (int c = 0; c < n; ++c) {
                std::vector<PathEnd>& list = lists[p * n + c];
                for (int prev = 0; prev < n; ++prev) {
                    const std::vector<PathEnd>& before = lists[(p - 1) * n + prev];
                    const double step = move(prev, c) + local[p * n + c];
                    for (int r = 0; r < static_cast<int>(before.size()); ++r) {
                        Offer(list, count, {before[r].score + step, prev, r});
                    }
                }
            }
        }
        for (int c = 0; c < n; ++c) {
            const std::vector<PathEnd>& ends = lists[(kSlotCount - 1) * n + c];
            for (int r = 0; r < static_cast<int>(ends.size()); ++r) {
                Found f{ends[r].score + move(c, start), {}};
                int chord = c;
                int rank = r;
                for (int p = kSlotCount - 1; p >= 0; --p) {
                    f.path[p] = chord;
                    const PathEnd& e = lists[p * n + chord][rank];
                    chord = e.previous;
                    rank = e.rank;
                }
                found.push_back(f);
            }
        }
    }
    // Paths from different starts differ in slot 0 and a chord's list holds different paths, so
    // every entry is a progression of its own.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.score > b.score; });
    std::vector<HarmonyProposal> proposals;
    for (std::size_t i = 0; i < found.size() && static_cast<int>(i) < count; ++i) {
        HarmonyProposal proposal;
        for (int p = 0; p < kSlotCount; ++p) proposal.codes[p] = h.chords[found[i].path[p]].code;
        proposal.score = found[i].score;
        proposals.push_back(std::move(proposal));
    }
    return proposals;
}

int FindMelodyKey(const MelodySlots& melody, int fallback) {
    // The probe-tone profiles of the major and the minor key, tonic first.
    constexpr double kMajor[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                   2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
    constexpr double kMinor[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                   2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
    double sounded[12] = {};
    double total = 0;
    for (const PitchWeights& slot : melody) {
        for (int pc = 0; pc < 12; ++pc) sounded[pc] += slot[pc];
    }
    for (const double w : sounded) total += w;
    if (total <= 0) return fallback;
    const auto correlation = [&](const double(&profile)[12], int tonic) {
        double meanA = 0, meanB = 0;
        for (int i = 0; i < 12; ++i) {
            meanA += sounded[(tonic + i) % 12] / 12;
            meanB += profile[i] / 12;
        }
        double ab = 0, aa = 0, bb = 0;
        for (int i = 0; i < 12; ++i) {
            const double a = sounded[(tonic + i) % 12] - meanA;
            const double b = profile[i] - meanB;
            ab += a * b;
            aa += a * a;
            bb += b * b;
        }
        return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
    };
    // Keys 0-11 are the major keys on C, C♯ ... B; keys 12-23 the minor keys on A, A♯ ... G♯.
    int best = fallback >= 0 && fallback <= 23 ? fallback : 0;
    double bestFit = -2;
    for (int key = 0; key < 24; ++key) {
        const bool minor = key >= 12;
        const int tonic = minor ? (key - 12 + 9) % 12 : key;
        const double fit = correlation(minor ? kMinor : kMajor, tonic);
        // The fallback wins a tie, so a melody that fits the theme's key as well keeps it.
        if (fit > bestFit + 1e-9 || (std::abs(fit - bestFit) <= 1e-9 && key == fallback)) {
            bestFit = fit;
            best = key;
        }
    }
    return best;
}
