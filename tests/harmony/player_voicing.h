// A chord voiced as a player might hold it: the bass lowest in one of two octaves, each chord tone
// at least once above it in any of three octaves, some doubled, in any order.
#pragma once

#include <algorithm>
#include <random>
#include <vector>

// `classes`: the chord's pitch classes (bit 0 for C), `bass` the bass's pitch class.
inline std::vector<int> VoiceAsAPlayerMight(unsigned classes, int bass, std::mt19937& random) {
    std::vector<int> tones;
    for (int pc = 0; pc < 12; ++pc) {
        if ((classes >> pc) & 1u) tones.push_back(pc);
    }
    const int low = 36 + 12 * static_cast<int>(random() % 2) + bass;
    std::vector<int> notes = {low};
    std::vector<int> upper = tones;
    for (int extra = static_cast<int>(random() % 4); extra > 0; --extra)
        upper.push_back(tones[random() % tones.size()]);
    for (const int pc : upper) {
        int note = 48 + 12 * static_cast<int>(random() % 3) + pc;
        while (note <= low) note += 12;
        notes.push_back(note);
    }
    std::shuffle(notes.begin(), notes.end(), random);
    return notes;
}
