// The LV2 plug-in's run() in a host of our own (tests/plugin/lv2_host.h), offline: how long each
// block takes, steady and when every block is a jump (the engine wound to the far end of an
// arpeggio pass, the most it ever winds). Usage: LV2_PATH=build/lv2 bench-plugin_run [--blocks N]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/lv2_host.h"

void lv2_test::AllocationWatch::Begin() {}
long lv2_test::AllocationWatch::End() { return 0; }
bool lv2_test::AllocationWatch::Suspend() { return false; }
void lv2_test::AllocationWatch::Resume(bool) {}

namespace {

std::int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void Report(const char* what, std::vector<std::int64_t> ns, std::size_t messages) {
    std::sort(ns.begin(), ns.end());
    double sum = 0;
    for (const std::int64_t v : ns) sum += static_cast<double>(v);
    const auto at = [&ns](double q) { return ns[static_cast<std::size_t>(q * static_cast<double>(ns.size() - 1))]; };
    std::printf("%-34s blocks %zu  messages %zu  mean %.2f us  p50 %.2f  p99 %.2f  p99.9 %.2f  max %.2f us\n", what,
                ns.size(), messages, sum / static_cast<double>(ns.size()) / 1e3, at(0.5) / 1e3, at(0.99) / 1e3,
                at(0.999) / 1e3, static_cast<double>(ns.back()) / 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    long blocks = 200000;  // 256 frames each: about 18 minutes of the host's time
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--blocks") == 0) blocks = std::stol(argv[i + 1]);
    const std::string theme = std::string(SORVANTA_SOURCE_DIR) + "/Theme/Arpeggiated 12-8 progression in D minor.txt";
    constexpr std::uint32_t kBlock = 256;

    for (const bool jumping : {false, true}) {
        lv2_test::Host host(48000);
        if (!host.loaded()) {
            std::fprintf(stderr, "bench-plugin_run: urn:sorvanta:lv2 not found (set LV2_PATH to build/lv2)\n");
            return 2;
        }
        std::vector<lv2_test::MidiEvent> midi;
        midi.reserve(1 << 16);
        host.SendThemeFile(theme);
        host.Run(kBlock, midi);
        host.Run(kBlock, midi);
        host.SetArpeggio(true);
        host.SetMetronome(true);
        host.SendPosition(lv2_test::Transport{1, 180, 4, 0, 0});
        std::vector<std::int64_t> ns;
        ns.reserve(static_cast<std::size_t>(blocks));
        std::size_t messages = 0;
        for (long b = 0; b < blocks; ++b) {
            // The last step of the last measure: 191 ticks wound in silence, then one sounds.
            if (jumping) host.SendPosition(lv2_test::Transport{1, 180, 4, 15, 3.9});
            const std::int64_t start = NowNs();
            host.Run(kBlock, midi);
            ns.push_back(NowNs() - start);
            messages += midi.size();
            midi.clear();
        }
        Report(jumping ? "a jump to bar 15 in every block" : "rolling (arpeggio, metronome)", ns, messages);
    }
    return 0;
}
