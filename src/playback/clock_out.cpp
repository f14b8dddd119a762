#include "playback/clock_out.h"

#include "document/meters.h"
#include "playback/metronome.h"
#include "playback/playback_lock.h"

namespace {

constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kStart = 0xFA;
constexpr std::uint8_t kContinue = 0xFB;
constexpr std::uint8_t kStop = 0xFC;
constexpr std::uint8_t kSongPosition = 0xF2;

// Timer thread or the one-shot, lock held.
void SendByte(Engine& engine, std::uint8_t byte, std::int64_t dueNs)
    REQUIRES(engine.playbackLock) {
    MidiOutClockMessage(engine.midi, &byte, 1, dueNs);
}

// Timer thread or the one-shot, lock held. The due time of the tick's clock `n`.
std::int64_t ClockDue(const SyncState& sync, int n) {
    return sync.clockTickNs + sync.clockPeriodNs * n / sync.clocksPerTick;
}

// Timer thread or the one-shot, lock held. Sends the listed clocks due by `nowNs` and arms the
// one-shot for the next.
void SendDueClocks(Engine& engine, std::int64_t nowNs) REQUIRES(engine.playbackLock) {
    SyncState& sync = engine.sync;
    while (sync.clockNext > 0 && sync.clockNext < sync.clocksPerTick &&
           ClockDue(sync, sync.clockNext) <= nowNs) {
        SendByte(engine, kClock, ClockDue(sync, sync.clockNext));
        ++sync.clockNext;
    }
    if (sync.clockNext > 0 && sync.clockNext < sync.clocksPerTick)
        engine.timer.ArmOneShot(sync.clockOneShot, ClockDue(sync, sync.clockNext));
}

// The clock's one-shot.
void FireClocks(void* context, std::int64_t dueNs) {
    Engine& engine = *static_cast<Engine*>(context);
    const PlaybackLockHold locked(engine);
    if (!engine.sync.clockOut || !engine.sync.clockStarted) return;
    SendDueClocks(engine, dueNs);
}

// Timer thread, lock held. The place of slot `slot`, step `step` in sixteenth notes from the
// theme's start, as the Song Position Pointer counts it: a slot is half a measure of block chords
// and a whole measure of arpeggios.
int SixteenthsAt(const Engine& engine, bool arpeggio, int slot, int step)
    REQUIRES(engine.playbackLock) {
    const Meter* meter = MeterAt(engine.pattern.meter);
    if (meter == nullptr) return 0;
    const int eighths = meter->beatsPerMeasure * meter->eighthsPerBeat;
    return arpeggio ? slot * 2 * eighths + 2 * step : slot * eighths;
}

}  // namespace

void SetClockOut(Engine& engine, bool on) {
    unsigned oneShot = kNoTimer;
    {
        const PlaybackLockHold locked(engine);
        oneShot = engine.sync.clockOneShot;
    }
    if (on && oneShot == kNoTimer) oneShot = engine.timer.CreateOneShot(FireClocks, &engine);
    const PlaybackLockHold locked(engine);
    SyncState& sync = engine.sync;
    sync.clockOneShot = oneShot;
    const bool now = on && oneShot != kNoTimer;  // without a thread the clocks could not be timed
    if (!now && sync.clockOut) ClockOutStop(engine);
    sync.clockOut = now;
}

bool ClockOutOn(Engine& engine) {
    const PlaybackLockHold locked(engine);
    return engine.sync.clockOut;
}

void ClockOutTick(Engine& engine, bool arpeggio, int slot, int step, std::int64_t tickNs) {
    SyncState& sync = engine.sync;
    const Meter* meter = MeterAt(engine.pattern.meter);
    if (!sync.clockOut || meter == nullptr) return;
    const int clocksPerTick = ClocksPerTick(*meter, arpeggio);
    if (sync.clockStarted) {
        SendDueClocks(engine, tickNs);  // any the one-shot has not sent yet: the count stays whole
    } else {
        // The first clock after Start or Continue is the beat it starts on.
        const int position = SixteenthsAt(engine, arpeggio, slot, step);
        if (position == 0) {
            SendByte(engine, kStart, tickNs);
        } else {
            const std::uint8_t pointer[3] = {kSongPosition,
                                             static_cast<std::uint8_t>(position & 0x7F),
                                             static_cast<std::uint8_t>((position >> 7) & 0x7F)};
            MidiOutClockMessage(engine.midi, pointer, 3, tickNs);
            SendByte(engine, kContinue, tickNs);
        }
        sync.clockStarted = true;
    }
    SendByte(engine, kClock, tickNs);
    sync.clockTickNs = tickNs;
    sync.clockPeriodNs = TickPeriodNs(engine);
    sync.clocksPerTick = clocksPerTick;
    sync.clockNext = 1;
    SendDueClocks(engine, tickNs);
}

void ClockOutStop(Engine& engine) {
    SyncState& sync = engine.sync;
    if (sync.clockStarted) SendByte(engine, kStop, 0);
    sync.clockStarted = false;
    sync.clockNext = 0;
}

int ClocksPerTick(const Meter& meter, bool arpeggio) {
    return arpeggio ? 12 : 6 * meter.beatsPerMeasure * meter.eighthsPerBeat;
}
