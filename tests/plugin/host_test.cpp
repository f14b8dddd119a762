// The plug-in in a host of our own (lilv), offline: a rolling transport at several tempi and
// block sizes, its MIDI compared frame by frame with what sorvanta-export --events sends for
// the same theme; relocation, Stop, the edits, the theme file and the state; and no allocation
// inside run().
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "export/export_program.h"
#include "plugin/lv2_host.h"

// The allocation watch: malloc and its kin count on this thread while a run() is watched.
// Sanitizers bring their own malloc; the watch is then left out (and the test skipped).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SORVANTA_NO_ALLOCATION_WATCH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SORVANTA_NO_ALLOCATION_WATCH 1
#endif
#endif

namespace {
thread_local bool t_watching = false;
thread_local long t_allocations = 0;
}  // namespace

void lv2_test::AllocationWatch::Begin() {
    t_allocations = 0;
    t_watching = true;
}
long lv2_test::AllocationWatch::End() {
    t_watching = false;
    return t_allocations;
}
bool lv2_test::AllocationWatch::Suspend() {
    const bool watching = t_watching;
    t_watching = false;
    return watching;
}
void lv2_test::AllocationWatch::Resume(bool watching) {
    t_watching = watching;
}

#ifndef SORVANTA_NO_ALLOCATION_WATCH
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* malloc(std::size_t size) {
    if (t_watching) ++t_allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (t_watching) ++t_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    if (t_watching) ++t_allocations;
    return __libc_realloc(pointer, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    if (t_watching) ++t_allocations;
    return __libc_memalign(alignment, size);
}
}
#endif

namespace {

using export_test::RunExport;
using export_test::ScratchFolder;
using export_test::Theme;
using export_test::WriteTheme;
using lv2_test::Host;
using lv2_test::MidiEvent;
using lv2_test::Transport;

constexpr double kRate = 48000;
const std::string kThemes = std::string(SORVANTA_SOURCE_DIR) + "/Theme/";
const std::string kPopLoop = kThemes + "I-V-vi-IV pop loop in C major.txt";

struct ExportLine {
    long long tick;
    std::uint8_t status, data1, data2;
};

// sorvanta-export --events in the chosen mode.
std::vector<ExportLine> ExportEvents(const std::string& theme, bool arpeggio, int loops) {
    const auto run = RunExport({"--events", arpeggio ? "--arpeggio" : "--block", "--loops",
                                std::to_string(loops), theme});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<ExportLine> lines;
    std::istringstream in(run.out);
    long long tick = 0;
    std::string status;
    unsigned d1 = 0, d2 = 0;
    while (in >> tick >> status >> d1 >> d2) {
        lines.push_back({tick, static_cast<std::uint8_t>(std::stoul(status, nullptr, 16)),
                         static_cast<std::uint8_t>(d1), static_cast<std::uint8_t>(d2)});
    }
    return lines;
}

// The grid of the host's bars: the frame of tick k counted from the bar that started at `start`.
struct Grid {
    double bpm;
    double beatsPerBar;
    int ticksPerBar;
    std::int64_t start = 0;
    // The host sends its tempo as a float.
    std::int64_t Frame(long long k) const {
        const double hostBpm = static_cast<float>(bpm);
        return start + std::llround(k * (beatsPerBar / ticksPerBar) * (kRate * 60.0 / hostBpm));
    }
};

// The export's lines from tick `from` on (tick -1 first when asked), each at the frame of its
// tick on the grid (tick `from` at `firstFrame` when that is later), up to tick `until`.
std::vector<MidiEvent> Expected(const std::vector<ExportLine>& lines, const Grid& grid, long long from,
                                long long until, bool withStart, std::int64_t firstFrame) {
    std::vector<MidiEvent> events;
    for (const ExportLine& line : lines) {
        if (line.tick == -1 && !withStart) continue;
        if (line.tick != -1 && (line.tick < from || line.tick >= until)) continue;
        const std::int64_t frame = line.tick == -1 ? firstFrame : std::max(grid.Frame(line.tick), firstFrame);
        events.push_back({frame, line.status, line.data1, line.data2});
    }
    return events;
}

std::string Show(const std::vector<MidiEvent>& events, std::size_t around) {
    std::ostringstream text;
    const std::size_t from = around > 3 ? around - 3 : 0;
    for (std::size_t i = from; i < std::min(events.size(), around + 4); ++i) {
        text << (i == around ? "> " : "  ") << events[i].frame << ' ' << std::hex << int(events[i].status)
             << std::dec << ' ' << int(events[i].data1) << ' ' << int(events[i].data2) << '\n';
    }
    return text.str();
}

void ExpectSameStream(const std::vector<MidiEvent>& got, const std::vector<MidiEvent>& want) {
    ASSERT_FALSE(want.empty()) << "nothing to compare with";
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    ASSERT_TRUE(i == got.size() && i == want.size())
        << "first difference at message " << i << " of " << got.size() << " (wanted " << want.size()
        << ")\ngot:\n" << Show(got, i) << "wanted:\n" << Show(want, i);
}

// The notes a stream leaves sounding, one entry per strike not yet released, as (status, note).
std::vector<std::pair<int, int>> Sounding(const std::vector<MidiEvent>& events) {
    std::map<std::pair<int, int>, int> count;
    for (const MidiEvent& e : events) {
        if ((e.status & 0xF0) != 0x90) continue;
        int& n = count[{e.status, e.data1}];
        n = e.data2 > 0 ? n + 1 : std::max(0, n - 1);
    }
    std::vector<std::pair<int, int>> notes;
    for (const auto& [key, n] : count)
        for (int i = 0; i < n; ++i) notes.push_back(key);
    return notes;
}

// The releases among `events` at `frame`, as (status, note), sorted.
std::vector<std::pair<int, int>> ReleasesAt(const std::vector<MidiEvent>& events, std::int64_t frame) {
    std::vector<std::pair<int, int>> notes;
    for (const MidiEvent& e : events)
        if (e.frame == frame && (e.status & 0xF0) == 0x90 && e.data2 == 0) notes.push_back({e.status, e.data1});
    std::sort(notes.begin(), notes.end());
    return notes;
}

class PluginHost : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("LV2_PATH", SORVANTA_LV2_PATH, 1);
        host = std::make_unique<Host>(kRate);
        ASSERT_TRUE(host->loaded()) << "urn:sorvanta:lv2 not found in " << SORVANTA_LV2_PATH;
    }
    // Opens a theme through the file parameter (the worker reads it) with the host stopped.
    void OpenTheme(const std::string& path) {
        std::vector<MidiEvent> ignored;
        host->SendThemeFile(path);
        host->Run(64, ignored);
        host->Run(64, ignored);  // the worker's answer is played from the next block on
    }
    std::unique_ptr<Host> host;
};

struct RollCase {
    std::string theme;
    bool arpeggio;
    double bpm;
    double beatsPerBar;
    int steps;  // arpeggio steps a measure (the theme's meter)
    std::vector<std::uint32_t> blocks;
    bool positionEveryBlock = false;
};

// A rolling transport from bar 0: the same messages as the export's, in its order, each at the
// frame of its tick at the host's tempo, over two passes of the loop.
TEST_F(PluginHost, RollingTransportPlaysTheExportsStreamAtTheHostsFrames) {
    const std::vector<RollCase> cases = {
        {kPopLoop, false, 120, 4, 8, {256}},
        {kPopLoop, false, 97.3, 4, 8, {1024}},
        {kPopLoop, true, 133, 4, 8, {64}},
        {kPopLoop, true, 120, 4, 8, {37, 1, 250, 1023, 3, 512}},
        {kThemes + "Waltz in G major (3-4).txt", true, 144, 3, 6, {256}},
        {kThemes + "Waltz in G major (3-4).txt", false, 88, 3, 6, {37, 1, 250, 1023, 3, 512}},
        {kThemes + "Arpeggiated 12-8 progression in D minor.txt", true, 61.5, 4, 12, {1024}},
        {kThemes + "Canon-like progression with inversions in D major.txt", true, 200, 4, 8, {1}},
        {kPopLoop, true, 90, 4, 8, {256}, true},
        {kThemes + "6-8 ballad in E-flat major.txt", false, 72, 6, 6, {100, 27}, true},
    };
    for (const RollCase& c : cases) {
        SCOPED_TRACE(c.theme + (c.arpeggio ? " arpeggio" : " block") + " at " + std::to_string(c.bpm) +
                     " BPM, first block " + std::to_string(c.blocks[0]) +
                     (c.positionEveryBlock ? ", a position with every block" : ""));
        SetUp();
        OpenTheme(c.theme);
        host->SetArpeggio(c.arpeggio);
        const Grid grid{c.bpm, c.beatsPerBar, c.arpeggio ? c.steps : 2, host->frame()};
        const long long ticks = 2LL * 16 * (c.arpeggio ? c.steps : 1);  // two passes
        // The 1-frame case plays one pass: 130 000 runs are enough to show it.
        const long long played = c.blocks[0] == 1 ? ticks / 2 : ticks;
        if (c.positionEveryBlock) {
            host->SendPositionEveryBlock(Transport{1, c.bpm, c.beatsPerBar, 0, 0});
        } else {
            host->SendPosition(Transport{1, c.bpm, c.beatsPerBar, 0, 0});
        }
        std::vector<MidiEvent> midi;
        host->RunFor(grid.Frame(played) - grid.start, c.blocks, midi);
        ExpectSameStream(midi, Expected(ExportEvents(c.theme, c.arpeggio, 2), grid, 0, played, true, grid.start));
    }
}

// Nothing in the state: the compiled-in example in block mode, as soon as the host rolls.
TEST_F(PluginHost, ANewInstancePlaysThePopLoopInBlockChords) {
    std::vector<MidiEvent> midi;
    host->RunFor(4800, {256}, midi);
    EXPECT_TRUE(midi.empty()) << "the host is stopped";
    const Grid grid{120, 4, 2, host->frame()};
    host->SendPosition(Transport{1, 120, 4, 0, 0});
    host->RunFor(grid.Frame(16) - grid.start, {512}, midi);
    ExpectSameStream(midi, Expected(ExportEvents(kPopLoop, false, 1), grid, 0, 16, true, grid.start));
}

// Stop releases what sounds, at its frame, and then nothing plays; rolling again starts at the
// place the host names, inside a measure too.
TEST_F(PluginHost, StopReleasesEverythingAndARelocationResumesAtItsSlotAndStep) {
    for (const bool arpeggio : {false, true}) {
        SCOPED_TRACE(arpeggio ? "arpeggio" : "block");
        SetUp();
        host->SetArpeggio(arpeggio);
        const int ticksPerBar = arpeggio ? 8 : 2;
        const auto lines = ExportEvents(kPopLoop, arpeggio, 2);
        const Grid grid{96, 4, ticksPerBar, host->frame()};
        host->SendPosition(Transport{1, 96, 4, 0, 0});
        std::vector<MidiEvent> midi;
        host->RunFor(grid.Frame(5) + 100 - grid.start, {128}, midi);  // just after tick 5
        const auto sounding = Sounding(midi);
        ASSERT_FALSE(sounding.empty());

        // Stop.
        const std::int64_t stopFrame = host->frame();
        host->SendPosition(Transport{0, 96, 4, 0, 0});
        std::vector<MidiEvent> stopped;
        host->RunFor(48000, {128}, stopped);
        EXPECT_EQ(ReleasesAt(stopped, stopFrame), sounding);
        EXPECT_EQ(stopped.size(), sounding.size()) << "nothing plays while the host is stopped";

        // Roll from bar 5, beat 1.625: inside the first half of measure 6 (slot 10), or inside
        // step 3 of slot 5; that tick sounds at once, the next on its own frame.
        const std::int64_t startFrame = host->frame();
        host->SendPosition(Transport{1, 96, 4, 5, 1.625});
        std::vector<MidiEvent> resumed;
        const Grid from5{96, 4, ticksPerBar, startFrame - std::llround(21.625 * kRate * 60 / 96)};
        const long long placed = 5LL * ticksPerBar + (arpeggio ? 3 : 0);
        const long long until = placed + 10;
        host->RunFor(from5.Frame(until) - startFrame, {100, 7, 300}, resumed);
        ExpectSameStream(resumed, Expected(lines, from5, placed, until, true, startFrame));
    }
}

// A jump while rolling: the releases of what sounds, then the program changes and the pass from
// the new place, as after Play; the same frames whichever blocks carry it, at a block's start
// or inside one.
TEST_F(PluginHost, ARelocationWhileRollingReleasesAndGoesOnFromTheNewBar) {
    struct Case {
        std::vector<std::uint32_t> blocks;
        std::uint32_t inBlock;  // the position's frame in its block
    };
    for (const Case& c : std::vector<Case>{{{64}, 0}, {{1000, 3, 17}, 0}, {{1000, 3, 17}, 777}}) {
        SetUp();
        host->SetArpeggio(true);
        const auto lines = ExportEvents(kPopLoop, true, 1);
        const Grid grid{150, 4, 8, host->frame()};
        host->SendPosition(Transport{1, 150, 4, 0, 0});
        std::vector<MidiEvent> midi;
        host->RunFor(grid.Frame(20) - c.inBlock - grid.start, c.blocks, midi);  // to the frame of tick 20
        const auto sounding = Sounding(midi);
        const std::int64_t jumpFrame = grid.Frame(20);
        host->SendPosition(Transport{1, 150, 4, 12, 0}, c.inBlock);  // exactly on bar 12
        std::vector<MidiEvent> after;
        const Grid from12{150, 4, 8, jumpFrame - (grid.Frame(12 * 8) - grid.start)};
        host->RunFor(from12.Frame(12 * 8 + 16) - host->frame(), c.blocks, after);
        ASSERT_GE(after.size(), sounding.size());
        const std::vector<MidiEvent> releases(after.begin(), after.begin() + static_cast<long>(sounding.size()));
        EXPECT_EQ(ReleasesAt(releases, jumpFrame), sounding);
        ExpectSameStream(std::vector<MidiEvent>(after.begin() + static_cast<long>(sounding.size()), after.end()),
                         Expected(lines, from12, 12 * 8, 12 * 8 + 16, true, jumpFrame));
    }
}

// Deactivated and activated again, the plug-in waits for the host's next rolling position and
// plays from it as after Play.
TEST_F(PluginHost, AfterReactivationPlaybackStartsAgainAtTheHostsNextPosition) {
    const auto lines = ExportEvents(kPopLoop, false, 1);
    host->SendPosition(Transport{1, 120, 4, 0, 0});
    std::vector<MidiEvent> midi;
    host->RunFor(100000, {256}, midi);
    host->Reactivate();
    std::vector<MidiEvent> after;
    host->RunFor(100000, {256}, after);
    EXPECT_TRUE(after.empty()) << "no position since the activation";
    const Grid grid{120, 4, 2, host->frame() - 3 * 48000};  // the host is at bar 1, beat 2
    host->SendPosition(Transport{1, 120, 4, 1, 2});
    host->RunFor(grid.Frame(8) - host->frame(), {256}, after);
    ExpectSameStream(after, Expected(lines, grid, 3, 8, true, host->frame() - (grid.Frame(8) - grid.Frame(3))));
}

// A tempo change without a jump moves the ticks still to come onto the new tempo.
TEST_F(PluginHost, ATempoChangeKeepsTheNextTickAndRespacesThoseToCome) {
    const auto lines = ExportEvents(kPopLoop, false, 1);
    const Grid slow{100, 4, 2, host->frame()};
    host->SendPosition(Transport{1, 100, 4, 0, 0});
    std::vector<MidiEvent> midi;
    host->RunFor(slow.Frame(4) - slow.start, {256}, midi);  // ticks 0-3 and the frame of tick 4
    // At bar 2 exactly the host says 160 BPM.
    const std::int64_t at = host->frame();
    host->SendPosition(Transport{1, 160, 4, 2, 0});
    const Grid fast{160, 4, 2, at - std::llround(8 * kRate * 60 / 160)};
    host->RunFor(fast.Frame(12) - at, {256}, midi);
    auto want = Expected(lines, slow, 0, 4, true, slow.start);
    const auto rest = Expected(lines, fast, 4, 12, false, at);
    want.insert(want.end(), rest.begin(), rest.end());
    ExpectSameStream(midi, want);
}

// The transpose acts as the key edit: the output's releases at once, then from the next tick
// the stream of the theme in the new key.
TEST_F(PluginHost, ATransposeWhileRollingPlaysTheThemeInTheNewKeyFromTheNextTick) {
    ScratchFolder folder;
    Theme theme;
    theme.slots = {"O1/0", "O5/0", "O6/0", "O4/0", "O27/1", "O57/0", "O1/0", "0",
                   "R1/0", "D57/3", "O4/2", "P4/0", "O1/0",  "O5/1",  "O1/0", "0"};
    const std::string inC = WriteTheme(folder, "in C.txt", theme);
    theme.key = "3";  // E-flat major: C moved up three semitones
    const std::string inEFlat = WriteTheme(folder, "in E-flat.txt", theme);
    OpenTheme(inC);
    const Grid grid{120, 4, 2, host->frame()};
    host->SendPosition(Transport{1, 120, 4, 0, 0});
    std::vector<MidiEvent> midi;
    host->RunFor(grid.Frame(6) + 500 - grid.start, {256}, midi);
    const auto sounding = Sounding(midi);
    host->SetTranspose(3);
    const std::int64_t editFrame = host->frame();
    std::vector<MidiEvent> after;
    host->RunFor(grid.Frame(16) - editFrame, {256}, after);
    ASSERT_GE(after.size(), sounding.size());
    EXPECT_EQ(ReleasesAt(after, editFrame), sounding);
    ExpectSameStream(std::vector<MidiEvent>(after.begin() + static_cast<long>(sounding.size()), after.end()),
                     Expected(ExportEvents(inEFlat, false, 1), grid, 7, 16, false, editFrame));
}

// The mode switch while rolling: the output's releases at once, and from the next arpeggio step
// on the host's bars the strikes the export's arpeggios strike there.
TEST_F(PluginHost, TheModeSwitchWhileRollingGoesOnAtTheNextStepOfTheHostsBar) {
    const Grid block{120, 4, 2, host->frame()};
    host->SendPosition(Transport{1, 120, 4, 0, 0});
    std::vector<MidiEvent> midi;
    host->RunFor(block.Frame(9) + 7000 - block.start, {256}, midi);  // bar 4, a quarter beat in
    const auto sounding = Sounding(midi);
    const std::int64_t switchFrame = host->frame();
    host->SetArpeggio(true);
    std::vector<MidiEvent> after;
    const Grid arpeggio{120, 4, 8, block.start};
    // Bar 4 beat 2.29: the next step is step 5 of slot 4, tick 37 of the pass.
    host->RunFor(arpeggio.Frame(60) - switchFrame, {256}, after);
    ASSERT_GE(after.size(), sounding.size());
    EXPECT_EQ(ReleasesAt(after, switchFrame), sounding);
    const auto strikes = [](const std::vector<MidiEvent>& events) {
        std::vector<MidiEvent> kept;
        for (const MidiEvent& e : events)
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0) kept.push_back(e);
        return kept;
    };
    ExpectSameStream(strikes(after), strikes(Expected(ExportEvents(kPopLoop, true, 1), arpeggio, 37, 60, false, 0)));
}

// The metronome as the window's: the export's --click stream, the clicks on the host's beats
// (to the frame the engine's nanoseconds round to) and each released 50 ms after its strike.
TEST_F(PluginHost, TheMetronomeClicksOnTheHostsBeats) {
    host->SetMetronome(true);
    const Grid grid{150, 4, 2, host->frame()};
    host->SendPosition(Transport{1, 150, 4, 0, 0});
    std::vector<MidiEvent> midi;
    host->RunFor(grid.Frame(16) - grid.start, {512}, midi);
    const auto run = RunExport({"--events", "--block", "--click", "--loops", "1", kPopLoop});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    std::vector<std::uint8_t> statuses;
    long long tick = 0;
    std::string status;
    unsigned d1 = 0, d2 = 0;
    std::size_t clicks = 0;
    std::vector<MidiEvent> exported;
    while (in >> tick >> status >> d1 >> d2) {
        exported.push_back({0, static_cast<std::uint8_t>(std::stoul(status, nullptr, 16)),
                            static_cast<std::uint8_t>(d1), static_cast<std::uint8_t>(d2)});
    }
    ASSERT_EQ(midi.size(), exported.size());
    const double framesPerBeat = kRate * 60 / 150;
    std::int64_t lastStrike = -1;
    for (std::size_t i = 0; i < midi.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i));
        EXPECT_EQ(midi[i].status, exported[i].status);
        EXPECT_EQ(midi[i].data1, exported[i].data1);
        EXPECT_EQ(midi[i].data2, exported[i].data2);
        if (midi[i].status != 0x99) continue;
        ++clicks;
        if (midi[i].data2 > 0) {
            const double beat = static_cast<double>(midi[i].frame - grid.start) / framesPerBeat;
            EXPECT_NEAR(beat, std::round(beat), 1.0 / framesPerBeat) << "a click off the beat";
            lastStrike = midi[i].frame;
        } else {
            EXPECT_NEAR(midi[i].frame - lastStrike, kRate / 20, 1) << "a click's release";
        }
    }
    EXPECT_EQ(clicks, 2u * 32) << "a strike and a release on each of 32 beats";
}

// The theme's text is in the state: a second instance restores it with the file gone, and
// plays what the export plays for that file.
TEST_F(PluginHost, TheStateKeepsTheThemeSoAProjectReopensWithoutItsFile) {
    ScratchFolder folder;
    Theme theme;
    theme.key = "14";  // B minor
    theme.meter = "5";
    theme.slots = {"O1/0", "O4/0", "O57/1", "O1/0", "R1/0", "O5/0", "0", "O1/0",
                   "O6/0", "O2/0", "O57/0", "O1/0", "S1/0", "O5/2", "O1/0", "0"};
    const std::string path = WriteTheme(folder, "minor waltz.txt", theme);
    const auto lines = ExportEvents(path, true, 1);
    OpenTheme(path);
    LilvState* state = lilv_state_new_from_instance(host->plugin(), host->instance(), host->map(), nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    ASSERT_NE(state, nullptr);
    char* text = lilv_state_to_string(host->world(), host->map(), host->unmap(), state, "urn:sorvanta:test-state",
                                      nullptr);
    lilv_state_free(state);
    std::filesystem::remove(path);

    SetUp();  // a fresh instance, as when the project opens again
    LilvState* saved = lilv_state_new_from_string(host->world(), host->map(), text);
    lilv_free(text);
    ASSERT_NE(saved, nullptr);
    lilv_state_restore(saved, host->instance(), nullptr, nullptr, 0, nullptr);
    lilv_state_free(saved);
    host->SetArpeggio(true);
    const Grid grid{126, 3, 6, host->frame()};
    host->SendPosition(Transport{1, 126, 3, 0, 0});
    std::vector<MidiEvent> midi;
    host->RunFor(grid.Frame(96) - grid.start, {333}, midi);
    ExpectSameStream(midi, Expected(lines, grid, 0, 96, true, grid.start));
}

// The host learns which file plays: at once when the worker's theme starts, and when it asks;
// a new instance has none to name.
TEST_F(PluginHost, TheFileParameterNamesTheThemeThatPlays) {
    std::vector<MidiEvent> midi;
    host->SendPatchGet();
    host->Run(64, midi);
    EXPECT_TRUE(host->announcedPaths.empty());
    const std::string waltz = kThemes + "Waltz in G major (3-4).txt";
    OpenTheme(waltz);
    host->SendPatchGet();
    host->Run(64, midi);
    EXPECT_EQ(host->announcedPaths, (std::vector<std::string>{waltz, waltz}));
    EXPECT_TRUE(midi.empty()) << "the host is stopped";
}

// A host buffer too small for a block's messages: those that fit go out whole, in order, and
// the sequence stays one the host can read (the rest is lost, never half written).
TEST_F(PluginHost, AFullOutputKeepsWholeEventsOnly) {
    const auto lines = ExportEvents(kPopLoop, false, 1);
    // The sequence's header and body (16 bytes: the plug-in writes them into the room it is
    // given), three events of 24 bytes, and 8 bytes short of a fourth.
    host->SetOutputCapacity(16 + 3 * 24 + 16);
    const Grid grid{120, 4, 2, host->frame()};
    host->SendPosition(Transport{1, 120, 4, 0, 0});
    host->SendPatchGet();  // no path to name, so nothing but MIDI
    std::vector<MidiEvent> midi;
    host->Run(1024, midi);  // Play and tick 0: 2 program changes and 7 note-ons
    const auto want = Expected(lines, grid, 0, 1, true, grid.start);
    ASSERT_GT(want.size(), 3u);
    ExpectSameStream(midi, std::vector<MidiEvent>(want.begin(), want.begin() + 3));
}

// run() allocates nothing: not at Play, a tick, a click, a relocation, an edit, Stop, nor when it
// takes a theme the worker read.
TEST_F(PluginHost, RunAllocatesNothing) {
#ifdef SORVANTA_NO_ALLOCATION_WATCH
    GTEST_SKIP() << "the sanitizer's malloc cannot be watched";
#endif
    long allocations = 0;
    std::vector<MidiEvent> midi;
    midi.reserve(1 << 16);
    host->SetMetronome(true);
    host->SendPosition(Transport{1, 131, 4, 0, 0});
    host->RunFor(kRate * 4, {64, 1, 255}, midi, &allocations);
    host->SetArpeggio(true);
    host->SetTranspose(-5);
    host->RunFor(kRate * 2, {64}, midi, &allocations);
    host->SendPosition(Transport{1, 131, 4, 9, 2.25});
    host->SendThemeFile(kThemes + "Arpeggiated 12-8 progression in D minor.txt");
    host->RunFor(kRate * 4, {256}, midi, &allocations);
    host->SendPatchGet();
    host->RunFor(kRate, {256}, midi, &allocations);
    host->SendPosition(Transport{0, 131, 4, 0, 0});
    host->RunFor(kRate, {256}, midi, &allocations);
    EXPECT_GT(midi.size(), 100u);
    EXPECT_EQ(allocations, 0);
}

}  // namespace
