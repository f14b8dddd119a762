// Takes: every run from Play to Stop (or to the next Play) is kept in memory, with no record
// button: the chords as they sounded, what the keyboard played, and the settings and their edits.
// The last kKeptTakes stay, the oldest goes first; nothing is written to disk unasked.
//
// Recording never allocates or waits on the tick path or the input thread: each of the three
// writers (the timer thread, the MIDI input thread, the window thread) has a ring of its own,
// allocated at start-up, that it alone writes; a write is one store of the event and a release
// store of the ring's head. The window thread gathers a take from the three rings when it ends
// (and for a take still running, when it is listed or exported), copying what lies in the take's
// time span; an entry the writer may have overwritten meanwhile is dropped, never read torn into
// the take. The rings hold more than a take may keep, so with the limits below nothing is lost.
//
// Times are CLOCK_MONOTONIC nanoseconds: a chord message at its tick's deadline, an input
// message at its arrival, neither moved by the audio latency.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "audio/monotonic_clock.h"
#include "document/theme_document.h"
#include "midi/midi_in_parse.h"

struct Engine;

inline constexpr int kKeptTakes = 8;
inline constexpr std::size_t kMaxTakeEvents = 200'000;
inline constexpr std::int64_t kMaxTakeNs = 30LL * 60 * 1'000'000'000;
// Input this long before Play is kept with the take, so what was played just before it can fill
// the file's first bar.
inline constexpr std::int64_t kInputLeadNs = 10LL * 1'000'000'000;

enum class TakeSource : std::uint8_t {
    Window,        // a part's message the window thread sent (the program changes at Play)
    Chords,        // a part's message a tick sent
    Input,         // a channel-3 message from the keyboard
    BlockTick,     // a tick of block chords began (it may send nothing)
    ArpeggioTick,  // a tick of the arpeggio began
    // The key as struck, just before the Input message it sounded as, when the two differ (the
    // keys that follow the chord): the same time, status and velocity, the struck key in data1.
    Struck,
};

struct TakeEvent {
    std::int64_t timeNs = 0;
    std::int32_t periodMs = 0;  // a tick: the armed tick period
    TakeSource source = TakeSource::Window;
    std::uint8_t status = 0;  // a message's bytes; a tick: the meter index, slot and step
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// One writer's ring: `capacity` (a power of two) events, written by one thread only. Its memory
// is mapped whole at start-up but left untouched: a page becomes resident when the writer first
// fills it (a minor fault every 256 events, no allocation and no lock), so a user who never plays
// long pays for none of it.
struct TakeRing {
    explicit TakeRing(std::size_t capacity);
    ~TakeRing();
    TakeRing(const TakeRing&) = delete;
    TakeRing& operator=(const TakeRing&) = delete;
    TakeEvent* events;
    std::uint64_t mask;
    std::atomic<std::uint64_t> head{0};  // events written so far
};

// What the take knows of the theme at Play and after each edit that changed it.
struct TakeSettings {
    std::int64_t timeNs = 0;
    int bpm = 0;
    int meter = 0;
    int key = 0;
    bool arpeggio = false;
    int periodMs = 0;       // the armed tick period (0: no step period)
    int trebleProgram = 0;  // as sent on the wire, 0-127
    int bassProgram = 0;
    ThemeName themeName;
    bool SameAs(const TakeSettings& other) const;  // all but the time
};

struct Take {
    std::int64_t beginNs = 0;            // Play
    std::int64_t endNs = 0;              // Stop, the next Play, or now for the take still running
    std::int64_t beginWallSeconds = 0;   // Play on the wall clock, for the list
    std::vector<TakeEvent> events;       // by time; at equal times window, chords, input
    std::vector<TakeSettings> settings;  // the first is the settings at Play
    bool cut = false;  // the take was longer than the limits: only its end is kept
};

struct Takes {
    Takes();  // window thread, at start-up: allocates the rings
    Takes(const Takes&) = delete;
    Takes& operator=(const Takes&) = delete;

    TakeRing chords;  // the timer thread's
    TakeRing input;   // the MIDI input thread's
    TakeRing window;  // the window thread's

    // Window thread only.
    bool running = false;
    std::int64_t beginNs = 0;
    std::int64_t beginWallSeconds = 0;
    std::vector<TakeSettings> settings;
    std::deque<Take> kept;  // oldest first, at most kKeptTakes
};

// Timer thread, at the start of every tick, before its messages.
void RecordTakeTick(Takes& takes, std::int64_t deadlineNs, int periodMs, int meter, bool arpeggio,
                    int slot, int step);
// Timer thread: each message a tick sends, with the tick's deadline.
void RecordTakeChord(Takes& takes, std::int64_t deadlineNs, std::uint8_t status, std::uint8_t data1,
                     std::uint8_t data2);
// MIDI input thread: each message as it arrives.
void RecordTakeInput(Takes& takes, std::int64_t arrivalNs, const InputMessage& message);
// MIDI input thread: the same for a message played (`played`) as another than it was struck
// (`struck`: the keys that follow the chord); both are kept when they differ.
void RecordTakeInput(Takes& takes, std::int64_t arrivalNs, const InputMessage& played,
                     const InputMessage& struck);
// Window thread: each part's message it sends itself (the program changes at Play).
void RecordTakeWindow(Takes& takes, std::int64_t nowNs, std::uint8_t status, std::uint8_t data1,
                      std::uint8_t data2);

// Window thread. The settings a take records, read from the engine.
TakeSettings TakeSettingsOf(const Engine& engine);
// Window thread. Play: ends a take still running, then starts one at `nowNs`.
void BeginTake(Takes& takes, std::int64_t nowNs);
// Window thread. After Play armed the timer, and after every edit: kept when it differs from the
// last settings of the running take; nothing when no take runs.
void NoteTakeSettings(Takes& takes, const TakeSettings& settings);
// Window thread. Stop (after the timer was killed): the running take is gathered and kept, the
// oldest dropped beyond kKeptTakes. Nothing when no take runs.
void EndTake(Takes& takes, std::int64_t nowNs);
// Window thread. The running take as it stands at `nowNs`, gathered without ending it.
Take GatherRunningTake(const Takes& takes, std::int64_t nowNs);
