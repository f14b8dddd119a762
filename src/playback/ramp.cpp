/*
 * Raises the tempo and moves the key between passes while the document stays as it is.
 * RampPassEnded counts the passes and changes the timer period itself, but only marks a key step
 * as due; RampKeyStep then swaps the notes, and RampKeyHeldRelease later completes the swap for
 * the one slot held back. Both copy from tables that RampResolveKeys has to fill beforehand. Tempo
 * and key go out through relaxed atomics, which the window reads without the lock.
 */
#include "playback/ramp.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "document/meters.h"
#include "playback/meter.h"
#include "harmony/resolve.h"
#include "harmony/voicing.h"
#include "playback/follow_tick.h"
#include "playback/playback_lock.h"

void SetRamp(Engine& engine, int everyPasses, int step, int limit, RampKeyMove keyMove) {
    const PlaybackLockHold locked(engine);
    RampSettings& ramp = engine.ramp.settings;
    ramp.everyPasses = std::clamp(everyPasses, 0, kMaxRampPasses);
    ramp.step = std::clamp(step, 0, kMaxRampStep);
    ramp.limit = limit <= 0 ? kMaxRampBpm : std::clamp(limit, 1, kMaxRampBpm);
    // Only stored here: shiftedReady changes when RampResolveKeys next runs, and without it
    // RampPassEnded lets no key step through.
    ramp.keyMove = keyMove;
}

RampSettings RampOf(Engine& engine) {
    const PlaybackLockHold locked(engine);
    return engine.ramp.settings;
}

void RestartRamp(Engine& engine, bool countAgain) {
    Ramp& ramp = engine.ramp;
    // Without countAgain the passes and the key reached survive; only the tempo falls back to the
    // theme's.
    if (countAgain) {
        ramp.passes = 0;
        ramp.keyShift = 0;
        ramp.keyStepDue = false;
        ramp.heldSlot = -1;
        engine.rampShown.key.store(-1, std::memory_order_relaxed);
    }
    ramp.themeBpm = TextToInt(engine.doc.bpm);
    ramp.bpm = 0;
    ramp.periodMs = 0;
    engine.rampShown.bpm.store(0, std::memory_order_relaxed);
}

int RampTempoOfPass(const RampSettings& ramp, int bpm, long long pass) {
    // A theme already at or above the limit keeps its tempo instead of being pulled down. With 100
    // BPM, 5 more every 4 passes and a limit of 118, pass 9 gives 110, and pass 16 gives 118
    // rather than 120.
    if (ramp.everyPasses < 1 || ramp.step < 1 || bpm >= ramp.limit) return bpm;
    const long long steps = pass / ramp.everyPasses;
    return static_cast<int>(std::min<long long>(bpm + steps * ramp.step, ramp.limit));
}

void RampPassEnded(Engine& engine, bool arpeggio) {
    Ramp& ramp = engine.ramp;
    if (ramp.settings.everyPasses < 1 || FollowingAnotherClock(engine)) return;  // the followed tempo rules
    ++ramp.passes;
    // Decided before the tempo's early returns, so a ramp with step 0 still moves the key.
    if (ramp.passes % ramp.settings.everyPasses == 0 && ramp.settings.keyMove != RampKeyMove::None)
        ramp.keyStepDue = ramp.shiftedReady;
    const int before = ramp.bpm > 0 ? ramp.bpm : ramp.themeBpm;
    const int after = RampTempoOfPass(ramp.settings, ramp.themeBpm, ramp.passes);
    const Meter* meter = MeterAt(engine.pattern.meter);
    if (after == before || meter == nullptr || after < 1) return;
    std::optional<int> period = HalfMeasureMs(after, *meter);
    if (arpeggio && period) period = ArpeggioStepPeriod(*period, engine.pattern.steps);
    // Without a usable period the old tempo stays in force, and the recorded and shown values
    // still match the timer.
    if (!period) return;
    engine.timer.ChangePeriodFromTick(*period);
    ramp.bpm = after;
    ramp.periodMs = *period;
    engine.rampShown.bpm.store(after, std::memory_order_relaxed);
}

std::optional<int> RampTempoShown(const Engine& engine) {
    const int shown = engine.rampShown.bpm.load(std::memory_order_relaxed);
    return shown > 0 ? std::optional<int>(shown) : std::nullopt;
}

std::optional<int> RampKeyShown(const Engine& engine) {
    // Key 0 is a real key, so -1 marks "none" here, whereas the tempo can use 0.
    const int shown = engine.rampShown.key.load(std::memory_order_relaxed);
    return shown >= 0 ? std::optional<int>(shown) : std::nullopt;
}

int ShiftedKey(int key, int semitones) {
    if (key < 0 || key >= 24) return key;
    const int mode = key < 12 ? 0 : 12;
    // Major and minor each wrap within their own twelve: key 23 up 7 is 12 + (18 % 12) = 18. The
    // added 12 keeps a negative shift in range, so key 0 down 1 is 11.
    return mode + ((key - mode + semitones) % 12 + 12) % 12;
}

void RampKeyStep(Engine& engine) {
    Ramp& ramp = engine.ramp;
    if (!ramp.keyStepDue) return;
    ramp.keyStepDue = false;
    const int p = engine.counters.previousSlot;
    // The notes of the slot that sounds last were struck in the old key: kept for their releases.
    const ResolvedSlot heldResolved = engine.resolved[p];
    const VoicedSlot heldVoiced = engine.voiced[p];
    // Steps of 7 modulo 12 run 0, 7, 2, 9 and so on through all twelve shifts before repeating,
    // which is why a table is kept for each.
    ramp.keyShift = (ramp.keyShift + (ramp.settings.keyMove == RampKeyMove::Fifth ? 7 : 1)) % 12;
    engine.resolved = ramp.shiftedResolved[ramp.keyShift];
    engine.voiced = ramp.shiftedVoiced[ramp.keyShift];
    engine.resolved[p] = heldResolved;
    engine.voiced[p] = heldVoiced;
    ramp.heldSlot = p;
    engine.rampShown.key.store(ShiftedKey(ramp.themeKey, ramp.keyShift), std::memory_order_relaxed);
}

void RampKeyHeldRelease(Engine& engine) {
    Ramp& ramp = engine.ramp;
    const int p = ramp.heldSlot;
    // While previousSlot is still the held slot, its old notes have yet to be released and must
    // not be replaced.
    if (p < 0 || engine.counters.previousSlot == p) return;
    engine.resolved[p] = ramp.shiftedResolved[ramp.keyShift][p];
    engine.voiced[p] = ramp.shiftedVoiced[ramp.keyShift][p];
    ramp.heldSlot = -1;
}

void RampResolveKeys(Engine& engine) {
    Ramp& ramp = engine.ramp;
    ramp.themeKey = TextToInt(engine.doc.key);
    ramp.shiftedReady = ramp.settings.keyMove != RampKeyMove::None && ramp.themeKey >= 0 &&
                        ramp.themeKey < 24;
    if (!ramp.shiftedReady) return;
    for (int shift = 0; shift < kKeyShifts; ++shift) {
        // The key is changed in a copy, so the theme keeps its own.
        ThemeDocument moved = engine.doc;
        moved.key.set(std::to_string(ShiftedKey(ramp.themeKey, shift)).c_str());
        KeyTables tables = {};
        ResolveProgression(ramp.shiftedResolved[shift], tables, engine.frame, moved);
        VoiceProgression(ramp.shiftedVoiced[shift], ramp.shiftedResolved[shift]);
    }
    // An edit while the ramp has moved the key: the edited progression in the key it plays, but
    // for the slot still kept in the old key for its releases.
    const int held = ramp.heldSlot;
    const ResolvedSlot heldResolved = held >= 0 ? engine.resolved[held] : ResolvedSlot{};
    const VoicedSlot heldVoiced = held >= 0 ? engine.voiced[held] : VoicedSlot{};
    engine.resolved = ramp.shiftedResolved[ramp.keyShift];
    engine.voiced = ramp.shiftedVoiced[ramp.keyShift];
    if (held >= 0) {
        engine.resolved[held] = heldResolved;
        engine.voiced[held] = heldVoiced;
    }
}
