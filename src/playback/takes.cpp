#include "playback/takes.h"

#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <new>

#include "audio/monotonic_clock.h"
#include "playback/engine.h"
#include "playback/wire_program.h"

namespace {

// Each ring holds more than one take may keep, so the end of a take is always still there.
constexpr std::size_t kTickRingCapacity = 1 << 18;
constexpr std::size_t kInputRingCapacity = 1 << 18;
constexpr std::size_t kWindowRingCapacity = 1 << 14;  // program changes: a few per Play
static_assert(kTickRingCapacity > kMaxTakeEvents && kInputRingCapacity > kMaxTakeEvents);

// The ring's own thread, its one writer: appends an event.
void Push(TakeRing& ring, const TakeEvent& event) {
    const std::uint64_t at = ring.head.load(std::memory_order_relaxed);
    ring.events[at & ring.mask] = event;
    ring.head.store(at + 1, std::memory_order_release);
}

// Window thread. Appends the ring's events timed in [fromNs, toNs]. An entry that the writer may
// have overwritten while it was copied (the writer went more than a whole ring past it) is
// dropped again.
void Gather(const TakeRing& ring, std::int64_t fromNs, std::int64_t toNs,
            std::vector<TakeEvent>& out) {
    const std::uint64_t capacity = ring.mask + 1;
    const std::uint64_t head = ring.head.load(std::memory_order_acquire);
    const std::uint64_t first = head > capacity ? head - capacity : 0;
    const std::size_t start = out.size();
    std::uint64_t firstCopied = head;
    for (std::uint64_t i = first; i < head; ++i) {
        const TakeEvent& event = ring.events[i & ring.mask];
        if (event.timeNs < fromNs || event.timeNs > toNs) continue;
        if (firstCopied == head) firstCopied = i;
        out.push_back(event);
    }
    const std::uint64_t after = ring.head.load(std::memory_order_acquire);
    const std::uint64_t safe = after > capacity ? after - capacity : 0;
    if (safe > firstCopied) {
        // Only entries in [firstCopied, safe) can be torn; the time filter may have skipped some
        // of them, so drop conservatively as many as the ring positions allow.
        const std::size_t torn = std::min<std::size_t>(safe - firstCopied, out.size() - start);
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(start),
                  out.begin() + static_cast<std::ptrdiff_t>(start + torn));
    }
}

// Window thread, at start-up. Zero-filled pages the kernel supplies on first write; only entries
// a writer has written are ever read. TakeEvent is an aggregate of plain fields, so the zeroed
// bytes are events as they are.
TakeEvent* MapUntouched(std::size_t bytes) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return static_cast<TakeEvent*>(memory);
}

// Window thread: the wall clock's seconds, for a take's start.
std::int64_t WallSecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

}  // namespace

TakeRing::TakeRing(std::size_t capacity)
    : events(MapUntouched(capacity * sizeof(TakeEvent))), mask(capacity - 1) {}

TakeRing::~TakeRing() {
    ::munmap(events, (mask + 1) * sizeof(TakeEvent));
}

Takes::Takes()
    : chords(kTickRingCapacity), input(kInputRingCapacity), window(kWindowRingCapacity) {}

bool TakeSettings::SameAs(const TakeSettings& other) const {
    return bpm == other.bpm && meter == other.meter && key == other.key &&
           arpeggio == other.arpeggio && periodMs == other.periodMs &&
           trebleProgram == other.trebleProgram && bassProgram == other.bassProgram &&
           themeName.view() == other.themeName.view();
}

void RecordTakeTick(Takes& takes, std::int64_t deadlineNs, int periodMs, int meter, bool arpeggio,
                    int slot, int step) {
    Push(takes.chords,
         {deadlineNs, periodMs, arpeggio ? TakeSource::ArpeggioTick : TakeSource::BlockTick,
          static_cast<std::uint8_t>(meter), static_cast<std::uint8_t>(slot),
          static_cast<std::uint8_t>(step)});
}

void RecordTakeChord(Takes& takes, std::int64_t deadlineNs, std::uint8_t status, std::uint8_t data1,
                     std::uint8_t data2) {
    Push(takes.chords, {deadlineNs, 0, TakeSource::Chords, status, data1, data2});
}

void RecordTakeInput(Takes& takes, std::int64_t arrivalNs, const InputMessage& message) {
    RecordTakeInput(takes, arrivalNs, message, message);
}

void RecordTakeInput(Takes& takes, std::int64_t arrivalNs, const InputMessage& played,
                     const InputMessage& struck) {
    if (played.data1 != struck.data1) {
        Push(takes.input,
             {arrivalNs, 0, TakeSource::Struck, struck.status, struck.data1, struck.data2});
    }
    Push(takes.input, {arrivalNs, 0, TakeSource::Input, played.status, played.data1, played.data2});
}

void RecordTakeWindow(Takes& takes, std::int64_t nowNs, std::uint8_t status, std::uint8_t data1,
                      std::uint8_t data2) {
    Push(takes.window, {nowNs, 0, TakeSource::Window, status, data1, data2});
}

TakeSettings TakeSettingsOf(const Engine& engine) {
    TakeSettings settings;
    settings.timeNs = MonotonicNowNs();
    settings.bpm = TextToInt(engine.doc.bpm);
    settings.meter = TextToInt(engine.doc.meter);
    settings.key = TextToInt(engine.doc.key);
    settings.arpeggio = TextToInt(engine.doc.arpeggio) != 0;
    settings.periodMs = engine.playback.timerId != kNoTimer ? engine.playback.periodMs : 0;
    settings.trebleProgram = std::clamp(WireProgram(engine.doc.trebleProgram), 0, 127);
    settings.bassProgram = std::clamp(WireProgram(engine.doc.bassProgram), 0, 127);
    settings.themeName.set(engine.doc.themeName != nullptr ? engine.doc.themeName : "");
    return settings;
}

void BeginTake(Takes& takes, std::int64_t nowNs) {
    EndTake(takes, nowNs);
    takes.running = true;
    takes.beginNs = nowNs;
    takes.beginWallSeconds = WallSecondsNow();
    takes.settings.clear();
}

void NoteTakeSettings(Takes& takes, const TakeSettings& settings) {
    if (!takes.running) return;
    if (!takes.settings.empty() && takes.settings.back().SameAs(settings)) return;
    takes.settings.push_back(settings);
}

Take GatherRunningTake(const Takes& takes, std::int64_t nowNs) {
    Take take;
    take.beginNs = takes.beginNs;
    take.endNs = std::max(nowNs, takes.beginNs);
    take.beginWallSeconds = takes.beginWallSeconds;
    take.settings = takes.settings;
    Gather(takes.window, take.beginNs, take.endNs, take.events);
    Gather(takes.chords, take.beginNs, take.endNs, take.events);
    Gather(takes.input, take.beginNs - kInputLeadNs, take.endNs, take.events);
    // Each ring is in time order already and the sources were appended in their tie order.
    std::stable_sort(take.events.begin(), take.events.end(),
                     [](const TakeEvent& a, const TakeEvent& b) { return a.timeNs < b.timeNs; });

    // The limits keep the end of a long take: the melody found last is the one wanted.
    const std::int64_t oldest = take.endNs - kMaxTakeNs;
    auto keepFrom =
        std::lower_bound(take.events.begin(), take.events.end(), oldest,
                         [](const TakeEvent& e, std::int64_t t) { return e.timeNs < t; });
    if (take.events.end() - keepFrom > static_cast<std::ptrdiff_t>(kMaxTakeEvents)) {
        keepFrom = take.events.end() - static_cast<std::ptrdiff_t>(kMaxTakeEvents);
    }
    // Input from before Play is a lead-in, not a cut.
    take.cut = keepFrom != take.events.begin() && keepFrom[-1].timeNs >= take.beginNs;
    take.events.erase(take.events.begin(), keepFrom);
    take.events.shrink_to_fit();
    return take;
}

void EndTake(Takes& takes, std::int64_t nowNs) {
    if (!takes.running) return;
    takes.kept.push_back(GatherRunningTake(takes, nowNs));
    takes.running = false;
    while (takes.kept.size() > static_cast<std::size_t>(kKeptTakes)) takes.kept.pop_front();
}
