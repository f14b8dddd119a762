// The records of the playback engine.
#pragma once

#include <atomic>
#include <cstdint>

#include "document/meters.h"
#include "document/theme_document.h"
#include "harmony/harmony_types.h"
#include "playback/struck_low_notes.h"
#include "playback/sync_source.h"

// One measure of the arpeggio: per eighth note the voice, the velocity and the octave offset.
struct MeterPattern {
    std::int8_t steps = 0;
    std::int8_t beats = 0;  // beats per measure of the pattern's meter (0: no meter, no clicks)
    std::int8_t meter = -1;  // the meter it was built for (-1: none), for the drums
    std::int8_t voice[kMaxPatternSteps] = {};
    std::int8_t velocity[kMaxPatternSteps] = {};
    std::int8_t octave[kMaxPatternSteps] = {};
};

inline constexpr unsigned kNoTimer = 0;  // the timer id of "no timer"

// Window thread only (a tick may read periodMs: it changes only while no timer runs).
struct PlaybackState {
    unsigned timerId = kNoTimer;
    int playing = 0;
    int periodMs = 0;  // 0 when the theme has no step period (BPM below 1, meter outside the table)
};

// Where playback stands: written by both threads, always under the playback lock.
struct PlaybackCounters {
    int slot = 0;
    int step = 0;
    int previousSlot = 0;
    // The arpeggio's channel-1 low notes struck and not yet released.
    StruckLowNotes lowNotes;
};

// The metronome (playback/metronome.h).
inline constexpr int kFirstBeatNote = 76;  // high wood block: the beat that starts a measure
inline constexpr int kOtherBeatNote = 77;  // low wood block
inline constexpr std::int64_t kClickLengthNs = 50'000'000;

// A channel-10 message waiting for its time (a click, a drum, a stick of the count-in): a strike
// (velocity above 0), released `lengthNs` after it, or a release.
struct PendingClick {
    std::int64_t dueNs = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::int64_t lengthNs = kClickLengthNs;
};

struct Metronome {
    // All under the playback lock: the window thread, the ticks and the one-shot's fire use them.
    bool on = false;
    unsigned oneShot = kNoTimer;  // made by the window thread the first time it is switched on
    // Earliest first: beats and drums still to strike and releases of those struck. A click lasts
    // 50 ms and a beat at BPM 500 is 120 ms, so a few entries are in use; a groove lists at most
    // the hits of one measure (playback/grooves.h) and the releases of half a step before them. Only
    // a theme file's tempo far beyond that could fill it, and a strike that finds no room is left
    // out.
    static constexpr int kCapacity = 256;
    PendingClick pending[kCapacity] = {};
    int pendingCount = 0;
};

// The drum groove (playback/drums.h), under the playback lock.
struct Drums {
    int chosen = -1;  // the groove chosen, an index of the library; -1: none ("なし")
    // The groove each meter plays: the chosen one's kind in that meter (or its first groove).
    int forMeter[kMeterCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int volume = 100;  // the velocity scale in percent
};

// The count-in (playback/count_in.h), under the playback lock.
struct CountIn {
    int measures = 0;   // 0: off
    int ticksLeft = 0;  // of the count-in still to come at this Play
};

// The slots playback loops over, in playing order (playback/loop_range.h), under the lock.
struct LoopRange {
    int first = 0;
    int last = kSlotCount - 1;
};

// The practice ramp (playback/ramp.h).
enum class RampKeyMove : std::uint8_t { None, Fifth, Semitone };

struct RampSettings {
    int everyPasses = 0;  // 0: off
    int step = 1;         // BPM more each time (0: the tempo stays)
    int limit = 500;      // the highest tempo it reaches
    RampKeyMove keyMove = RampKeyMove::None;
};

inline constexpr int kKeyShifts = 12;

struct Ramp {
    RampSettings settings;  // under the playback lock
    // While playing, under the lock: passes ended since Play, the theme's tempo when the timer
    // was armed, the tempo and timer period the ramp plays (0: the theme's, the armed period).
    long long passes = 0;
    int themeBpm = 0;
    int bpm = 0;
    int periodMs = 0;
    // The key move: the progression resolved and voiced in each key a whole number of semitones
    // up (rebuilt by the window thread with every resolve while a key move is set), the
    // semitones it plays now, a step due at the next tick, and the slot whose notes of the old
    // key are kept for their releases until the ticks move past it.
    bool shiftedReady = false;
    ResolvedSlots shiftedResolved[kKeyShifts] = {};
    VoicedSlots shiftedVoiced[kKeyShifts] = {};
    int themeKey = 0;
    int keyShift = 0;
    bool keyStepDue = false;
    int heldSlot = -1;
};

// What the ramp plays, published by the ticks for the window (relaxed atomics, no lock): the
// tempo (0: the theme's) and the key (-1: the theme's).
struct RampShown {
    std::atomic<int> bpm{0};
    std::atomic<int> key{-1};
};

// The clock playback follows and the MIDI clock it sends (playback/clock_out.h,
// playback/clock_follow.h), under the playback lock.
struct SyncState {
    SyncSource source = SyncSource::Own;
    // The clock output: on or off, whether its Start (or Continue) went out, and the clocks of
    // the last tick still to send: the tick's time, the spacing, the next one's number.
    bool clockOut = false;
    bool clockStarted = false;
    unsigned clockOneShot = kNoTimer;  // made the first time the output is switched on
    std::int64_t clockTickNs = 0;
    std::int64_t clockPeriodNs = 0;  // of the tick, divided among its clocks
    int clocksPerTick = 0;
    int clockNext = 0;  // 1 .. clocksPerTick - 1 while some are still to send
};

// The keys that follow the chord (playback/keys_follow.h). The window thread writes it with every
// resolve and when the menu switches it; the MIDI input thread reads it, each word whole, without
// a lock.
struct KeysFollow {
    std::atomic<bool> on{false};
    // Per playing position, the tones the white keys play over it (harmony/chord_keys.h, packed);
    // an empty slot has the tones of the chord before it that rings on or was heard last.
    std::atomic<std::uint32_t> slotTones[kSlotCount] = {};
    std::atomic<int> key{0};  // the theme's key the tones are in (the ramp may move from it)
};
