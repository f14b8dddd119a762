// How often the harmoniser gives a take's chords back: takes made from known random progressions
// (tests/playback/synthetic_takes.h: every key and meter in both modes, melodies that sound every
// chord tone of each slot with passing notes between them) harmonised as `sorvanta-export
// --harmonise` does; a slot counts when the best proposal holds the same degree of the same
// related key or a chord of the same pitch classes. Also the time one take takes.
//
//   bench-harmonise [--takes N] [--seed S]     (default: 1000 takes, seed 2512)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "playback/synthetic_takes.h"
#include "playback/take_melody.h"

int main(int argc, char** argv) {
    int takes = 1000;
    unsigned seed = 2512;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--takes") == 0)
            takes = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::atoll(argv[++i]));
    }
    std::mt19937 random(seed);
    long slots = 0, right = 0, rightMajor = 0, slotsMajor = 0, anyOfThree = 0;
    double seconds = 0;
    double tableSeconds = 0;  // the key's table alone, built again
    long chords = 0;
    for (int n = 0; n < takes; ++n) {
        const SyntheticTake take = MakeSyntheticTake(random);
        ThemeDocument doc;
        SetDocumentDefaults(doc);
        WriteNumber(doc.key, take.key);
        WriteNumber(doc.meter, take.meter);
        WriteNumber(doc.arpeggio, take.arpeggio ? 1 : 0);
        std::vector<HarmonyProposal> proposals;
        std::string error;
        const auto begin = std::chrono::steady_clock::now();
        if (!HarmoniseTakeFile(take.bytes, doc, proposals, error) || proposals.empty()) {
            std::fprintf(stderr, "take %d: %s\n", n, error.c_str());
            return 1;
        }
        const auto harmonised = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(harmonised - begin).count();
        const Harmoniser table = BuildHarmoniser(take.key);
        tableSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - harmonised).count();
        chords += static_cast<long>(table.chords.size());
        for (int p = 0; p < kSlotCount; ++p) {
            const bool same = SameChord(take.truth[p], proposals[0].codes[p], take.key);
            ++slots;
            right += same;
            if (take.key < 12) {
                ++slotsMajor;
                rightMajor += same;
            }
            bool any = false;
            for (const HarmonyProposal& proposal : proposals)
                any = any || SameChord(take.truth[p], proposal.codes[p], take.key);
            anyOfThree += any;
        }
    }
    std::printf("takes %d (seed %u), slots %ld\n", takes, seed, slots);
    std::printf(
        "best proposal: %.1f %% of the slots' chords given back (major keys %.1f %%, "
        "minor keys %.1f %%)\n",
        100.0 * right / slots, 100.0 * rightMajor / slotsMajor,
        100.0 * (right - rightMajor) / (slots - slotsMajor));
    std::printf("any of the three proposals: %.1f %%\n", 100.0 * anyOfThree / slots);
    std::printf("time per take (read, build the key's table, search): %.2f ms\n",
                1000.0 * seconds / takes);
    std::printf("of which the key's table (%.1f chords on average): %.2f ms\n",
                static_cast<double>(chords) / takes, 1000.0 * tableSeconds / takes);
    return 0;
}
