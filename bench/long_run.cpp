// A long run: arpeggios at BPM 500 in "6 / 4" (20 ms steps) on the real timer, while the window
// side changes chords, key, range, meter, tempo, velocities and programs every 50 ms, each change
// the way its dialog's OK makes it, followed by the refresh of every cell. The MIDI output goes to
// a back end that only counts, so memory does not grow with the run.
//
// What it reports: tick lateness against each tick's due time (p50, p99, p99.9, max), resident
// memory after the first minute and at the end, the notes struck and released, the most notes
// sounding at one time, and what sounds after Stop. A watchdog ends the run (exit status 3) when
// the ticks or the edits stop for 5 s. Exit status 1 when a note is left sounding after Stop or a
// data byte above 127 went out.
//
//   bench-long_run [--minutes N | --seconds N] [--seed N]     (default: 10 minutes)
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "midi/midi_out.h"
#include "playback/control.h"
#include "playback/edits.h"
#include "playback/engine.h"
#include "playback/thread_timer.h"
#include "rules/display_texts.h"

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr int kEditPeriodMs = 50;

// Any thread.
std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

// Any thread. Resident memory in KiB, read without allocating.
long ResidentKiB() {
    char text[128] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long size = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%ld %ld", &size, &resident) != 2) return -1;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the counting back end saw. Written under the MIDI service's lock, read once it is closed
// (and, for the progress lines, by a plain look at the totals).
struct Counts {
    int sounding[16][128] = {};
    std::atomic<long> strikes{0};
    std::atomic<long> releases{0};
    std::atomic<long> programChanges{0};
    std::atomic<long> badBytes{0};
    std::atomic<int> soundingNow{0};
    std::atomic<int> mostSounding{0};
};

// A back end that counts instead of storing, so memory stays flat for any length of run.
class CountingBackend final : public MidiBackend {
  public:
    explicit CountingBackend(Counts& counts) : counts_(counts) {}

    // Any thread (under the service lock).
    void Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override {
        if (data1 > 127 || data2 > 127) counts_.badBytes.fetch_add(1, std::memory_order_relaxed);
        if ((status & 0xF0) == 0xC0) {
            counts_.programChanges.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if ((status & 0xF0) != 0x90) return;
        int& count = counts_.sounding[status & 0x0F][data1 & 0x7F];
        if (data2 > 0) {
            ++count;
            counts_.strikes.fetch_add(1, std::memory_order_relaxed);
            const int now = counts_.soundingNow.fetch_add(1, std::memory_order_relaxed) + 1;
            if (now > counts_.mostSounding.load(std::memory_order_relaxed))
                counts_.mostSounding.store(now, std::memory_order_relaxed);
        } else {
            counts_.releases.fetch_add(1, std::memory_order_relaxed);
            if (count > 0) {
                --count;
                counts_.soundingNow.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }

  private:
    Counts& counts_;
};

// The real timer, with every tick's lateness taken against its due time on the way through. At
// most one timer is armed at a time (playback control kills before it arms), so one schedule is
// kept: written by the window thread before the timer's thread exists, read by that thread only.
class MeasuringTimer final : public TimerService {
  public:
    explicit MeasuringTimer(std::size_t capacity) : latenessNs_(capacity, 0) {}

    // Window thread.
    unsigned TimeSetEvent(int periodMs, TickFunction tick, void* context) override {
        periodNs_ = static_cast<std::int64_t>(periodMs) * kNsPerMs;
        anchorNs_ = NowNs();
        k_ = 1;
        tick_ = tick;
        context_ = context;
        ++armings_;
        return timer_.TimeSetEvent(periodMs, Measure, this);
    }
    // Window thread.
    void TimeKillEvent(unsigned id) override { timer_.TimeKillEvent(id); }
    // The metronome's one-shots go to the real timer unmeasured.
    unsigned CreateOneShot(TickFunction fire, void* context) override {
        return timer_.CreateOneShot(fire, context);
    }
    void ArmOneShot(unsigned id, std::int64_t dueNs) override { timer_.ArmOneShot(id, dueNs); }
    void DestroyOneShot(unsigned id) override { timer_.DestroyOneShot(id); }

    // Any thread, once the run is over (or for a progress line).
    long ticks() const { return ticks_.load(std::memory_order_acquire); }
    long armings() const { return armings_; }
    long restarts() const { return restarts_.load(std::memory_order_relaxed); }
    // Window thread. Lateness of the ticks so far, sorted, in ns, in `sorted`: a buffer sized
    // like the record, so that looking allocates nothing and the run's memory stays its own.
    void SortedLateness(std::vector<std::int64_t>& sorted) const {
        const long n = std::min<long>(ticks(), static_cast<long>(latenessNs_.size()));
        sorted.resize(static_cast<std::size_t>(n));
        std::copy(latenessNs_.begin(), latenessNs_.begin() + n, sorted.begin());
        std::sort(sorted.begin(), sorted.end());
    }
    std::size_t capacity() const { return latenessNs_.size(); }

  private:
    // Timer thread. The service's own rule: a tick more than a period late starts a new schedule.
    static void Measure(void* self, std::int64_t dueNs) {
        auto& timer = *static_cast<MeasuringTimer*>(self);
        const std::int64_t nowNs = NowNs();
        const std::int64_t lateNs = nowNs - (timer.anchorNs_ + timer.k_ * timer.periodNs_);
        if (lateNs > timer.periodNs_) {
            timer.restarts_.fetch_add(1, std::memory_order_relaxed);
            timer.anchorNs_ = nowNs;
            timer.k_ = 1;
        } else {
            ++timer.k_;
        }
        const long n = timer.ticks_.load(std::memory_order_relaxed);
        if (n < static_cast<long>(timer.latenessNs_.size())) timer.latenessNs_[n] = lateNs;
        timer.tick_(timer.context_, dueNs);
        timer.ticks_.store(n + 1, std::memory_order_release);
    }

    ThreadTimer timer_;
    std::vector<std::int64_t> latenessNs_;  // sized and touched before the run
    std::int64_t periodNs_ = 0;
    std::int64_t anchorNs_ = 0;
    std::int64_t k_ = 1;
    TickFunction tick_ = nullptr;
    void* context_ = nullptr;
    long armings_ = 0;
    std::atomic<long> ticks_{0};
    std::atomic<long> restarts_{0};
};

// Any thread.
double PercentileUs(const std::vector<std::int64_t>& sorted, double p) {
    if (sorted.empty()) return 0;
    const std::size_t index =
        std::min(sorted.size() - 1, static_cast<std::size_t>(p / 100.0 * sorted.size()));
    return sorted[index] / 1000.0;
}

// The window side: one edit of a dialog's OK (or a button) every 50 ms, then the refresh. Tempo
// and meter come back to 500 and "6 / 4" after each change, so the run stays at 20 ms steps most
// of the time.
class WindowSide {
  public:
    WindowSide(Engine& engine, unsigned seed) : engine_(engine), random_(seed) {}

    // Window thread.
    void Edit() {
        static constexpr const char* kCodes[] = {"O1/0", "O5/1",  "O6/0",  "O4/2",   "O57/3",
                                                 "R2/1", "D57/0", "S4/1",  "DR77/3", "SR2/2",
                                                 "P4/0", "0",     "O27/1", "R57/2"};
        static constexpr int kWhiteRangeNotes[] = {36, 41, 48, 52, 55, 57, 60,
                                                   64, 67, 71, 72, 79, 84};
        static constexpr int kMeters[] = {9, 2, 4, 2, 7, 2, 0, 2};
        static constexpr int kTempos[] = {450, 500, 550, 500, 600, 500};
        const auto pick = [this](int n) {
            return static_cast<int>(random_() % static_cast<unsigned>(n));
        };
        const long n = edits_.load(std::memory_order_relaxed);
        switch (n % 11) {
            case 0:
            case 5: {  // a chord dialog, on any of the sixteen slots
                const int position = pick(kSlotCount);
                ApplyChordCode(engine_, 10 * (position / 2 + 1) + position % 2,
                               kCodes[pick(std::size(kCodes))]);
                break;
            }
            case 1:
                ApplyKey(engine_, pick(24));
                break;
            case 2:
                ApplyRangeNote(engine_, kWhiteRangeNotes[pick(std::size(kWhiteRangeNotes))]);
                break;
            case 3:
                ApplyMeter(engine_, kMeters[(n / 11) % std::size(kMeters)], arpeggio_);
                break;
            case 4:
                ApplyTempo(engine_, kTempos[(n / 11) % std::size(kTempos)], arpeggio_);
                break;
            case 6:
                ApplyVelocity(engine_, pick(2) ? Part::Bass : Part::Treble, 60 + pick(68));
                break;
            case 7: {  // the instrument dialog: a preview, then OK
                PreviewInstrument(engine_, pick(128));
                ApplyProgram(engine_, pick(2) ? Part::Bass : Part::Treble, pick(128));
                break;
            }
            case 8:
                StepProgram(engine_, pick(2) ? Part::Bass : Part::Treble, pick(2) ? +1 : -1);
                break;
            case 9:
                RearmTimer(engine_, arpeggio_);
                break;
            case 10:
                // Now and then the check box: off for one edit, then on again.
                if ((n / 11) % 8 == 7 || !arpeggio_) {
                    arpeggio_ = !arpeggio_;
                    ToggleArpeggio(engine_, arpeggio_);
                } else {
                    ApplyVelocity(engine_, Part::Treble, 100);
                }
                break;
        }
        BuildCellTexts(engine_.doc, cells_);
        edits_.store(n + 1, std::memory_order_relaxed);
    }

    // Any thread (the watchdog looks).
    long edits() const { return edits_.load(std::memory_order_relaxed); }

  private:
    Engine& engine_;
    std::mt19937 random_;
    CellTexts cells_;
    std::atomic<long> edits_{0};  // written by the window thread only
    bool arpeggio_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 600;
    unsigned seed = 20240601;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--minutes") && i + 1 < argc) {
            seconds = 60 * std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [--minutes N | --seconds N] [--seed N]\n", argv[0]);
            return 2;
        }
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "%s: the run needs a positive length\n", argv[0]);
        return 2;
    }

    // Room for every tick at the shortest step the edits can bring (about 13 ms), and some.
    MeasuringTimer timer(static_cast<std::size_t>(seconds * 1000 / 10) + 1000);
    auto engine = std::make_unique<Engine>(timer);
    Counts counts;
    {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::make_unique<CountingBackend>(counts));
        MidiOutOpen(engine->midi, std::move(backends));
    }
    SetDocumentDefaults(engine->doc);
    engine->doc.meter.set("2");  // 6 / 4: twelve steps a measure
    engine->doc.bpm.set("500");  // a 120 ms half measure: 20 ms steps
    engine->doc.bassProgram.set("33");
    const char* start[kSlotCount] = {"O1/0", "O5/1", "O6/0",  "O4/0", "O1/0", "O57/3",
                                     "R2/1", "0",    "O4/0",  "O5/0", "P4/0", "D57/1",
                                     "O1/2", "0",    "O27/1", "O57/0"};
    for (int p = 0; p < kSlotCount; ++p) SlotText(engine->doc, p).set(start[p]);

    WindowSide window(*engine, seed);
    StartPlayback(*engine, true);
    std::printf(
        "long run: %.0f s of arpeggios at BPM 500 in 6 / 4 (%d ms steps), an edit every %d ms, "
        "seed %u\n",
        seconds, engine->playback.periodMs, kEditPeriodMs, seed);

    // The watchdog: ticks and edits must both keep coming.
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        long lastTicks = -1, lastEdits = -1;
        std::int64_t lastProgressNs = NowNs();
        while (!finished.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const long ticks = timer.ticks();
            const long edits = window.edits();
            if (ticks != lastTicks && edits != lastEdits) {
                lastTicks = ticks;
                lastEdits = edits;
                lastProgressNs = NowNs();
            } else if (NowNs() - lastProgressNs > 5 * kNsPerSecond && !finished.load()) {
                std::fprintf(stderr,
                             "long run: no progress for 5 s (ticks %ld, edits %ld): a deadlock?\n",
                             ticks, edits);
                std::_Exit(3);
            }
        }
    });

    const std::int64_t startNs = NowNs();
    const std::int64_t endNs = startNs + static_cast<std::int64_t>(seconds * kNsPerSecond);
    const std::int64_t firstSampleNs =
        startNs + std::min<std::int64_t>(60 * kNsPerSecond, (endNs - startNs) / 2);
    std::vector<std::int64_t> sorted(timer.capacity(), 0);  // touched now, reused for every look
    long rssFirstMinute = -1;
    std::int64_t nextReportNs = startNs + 60 * kNsPerSecond;
    std::int64_t dueNs = startNs;
    while (NowNs() < endNs) {
        dueNs += kEditPeriodMs * kNsPerMs;
        const timespec due{static_cast<time_t>(dueNs / kNsPerSecond),
                           static_cast<long>(dueNs % kNsPerSecond)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) != 0) {
        }
        window.Edit();
        const std::int64_t now = NowNs();
        if (now >= nextReportNs) {
            timer.SortedLateness(sorted);
            std::printf(
                "  minute %2lld: %7ld ticks, %6ld edits, lateness p99 %7.1f us max %8.1f us, RSS "
                "%ld KiB, "
                "%d notes sounding\n",
                static_cast<long long>((now - startNs) / (60 * kNsPerSecond)), timer.ticks(),
                window.edits(), PercentileUs(sorted, 99),
                sorted.empty() ? 0.0 : sorted.back() / 1000.0, ResidentKiB(),
                counts.soundingNow.load());
            std::fflush(stdout);
            nextReportNs += 60 * kNsPerSecond;
        }
        // After the progress line, so that at minute 1 both show the same figure.
        if (rssFirstMinute < 0 && now >= firstSampleNs) rssFirstMinute = ResidentKiB();
    }
    const long rssEnd = ResidentKiB();
    SendWindowMessage(*engine, WM_STOPPLAYBACK);
    finished.store(true);
    watchdog.join();
    const long ticks = timer.ticks();
    timer.SortedLateness(sorted);
    MidiOutClose(engine->midi);

    int leftSounding = 0;
    for (const auto& channel : counts.sounding) {
        for (const int c : channel) leftSounding += c;
    }
    std::printf(
        "\n| ticks | armings | restarts | edits | p50 (us) | p99 (us) | p99.9 (us) | max (us) | "
        "RSS 1st min (KiB) | RSS end (KiB) |\n");
    std::printf(
        "|-------|---------|----------|-------|----------|----------|------------|----------|------"
        "-------------|---------------|\n");
    std::printf("| %ld | %ld | %ld | %ld | %.1f | %.1f | %.1f | %.1f | %ld | %ld |\n", ticks,
                timer.armings(), timer.restarts(), window.edits(), PercentileUs(sorted, 50),
                PercentileUs(sorted, 99), PercentileUs(sorted, 99.9),
                sorted.empty() ? 0.0 : sorted.back() / 1000.0, rssFirstMinute, rssEnd);
    std::printf(
        "\nnotes struck %ld, released %ld, program changes %ld; most sounding at once %d; "
        "sounding after Stop %d; data bytes above 127: %ld\n",
        counts.strikes.load(), counts.releases.load(), counts.programChanges.load(),
        counts.mostSounding.load(), leftSounding, counts.badBytes.load());
    return leftSounding == 0 && counts.badBytes.load() == 0 ? 0 : 1;
}
