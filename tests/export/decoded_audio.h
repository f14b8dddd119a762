// An audio file as another program reads it: decoded by libsndfile, whatever its format.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace export_test {

struct DecodedAudio {
    int rate = 0;
    int channels = 0;
    std::string title;
    std::vector<float> samples;  // interleaved, full scale at ±1
    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
    // (left + right) / 2 of each frame.
    std::vector<float> Mono() const {
        std::vector<float> mono(frames());
        for (std::size_t f = 0; f < mono.size(); ++f) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += samples[f * channels + c];
            mono[f] = sum / static_cast<float>(channels);
        }
        return mono;
    }
};

inline DecodedAudio DecodeAudio(const std::string& path) {
    DecodedAudio d;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return d;
    }
    d.rate = info.samplerate;
    d.channels = info.channels;
    if (const char* title = sf_get_string(file, SF_STR_TITLE)) d.title = title;
    std::vector<float> block(static_cast<std::size_t>(4096 * info.channels));
    for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;) {
        d.samples.insert(d.samples.end(), block.begin(), block.begin() + n * info.channels);
    }
    sf_close(file);
    return d;
}

// The lag of `b` against `a` (within ±`range` frames) at which a `window` of `a` from frame `at`
// matches `b` best, and how well (the normalised correlation, 1 for the same samples). Any two
// sample sequences of the same rate: WAV frames as doubles, decoded audio as floats.
struct Match {
    int lag = 0;
    double score = -1;
};
template <class A, class B>
Match BestLag(const A& a, const B& b, std::size_t at, std::size_t window, int range) {
    Match best;
    for (int lag = -range; lag <= range; ++lag) {
        if (static_cast<long>(at) + lag < 0 || at + window + lag > b.size() || at + window > a.size())
            continue;
        double dot = 0, pa = 0, pb = 0;
        for (std::size_t i = 0; i < window; ++i) {
            const double x = a[at + i];
            const double y = b[at + i + lag];
            dot += x * y;
            pa += x * x;
            pb += y * y;
        }
        const double score = dot / std::sqrt(pa * pb + 1e-20);
        if (score > best.score) best = {lag, score};
    }
    return best;
}

}  // namespace export_test
