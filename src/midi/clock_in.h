// The MIDI clock arriving at "Sorvanta in": the system real-time bytes (clock 0xF8, Start 0xFA,
// Continue 0xFB, Stop 0xFC) that the channel parser skips. The MIDI input thread feeds them here;
// a delay-locked loop (clock_dll.h) smooths the clocks' arrivals into a period and due times,
// which the ticks read to land on the sender's clocks; the window thread learns of Start and Stop
// through an eventfd and asks whether the clock has stopped.
//
// Threads: ClockInFeed is the MIDI input thread's alone (it owns the loop); the published values
// are atomics under a sequence count, read by the ticks without waiting; the window thread reads
// the transport and may end a run the clock left.
#pragma once

#include <atomic>
#include <cstdint>

#include "midi/clock_dll.h"

// Where the followed clock stands, as one consistent reading.
struct ClockPosition {
    bool known = false;         // the loop has a period
    std::int64_t clock = 0;     // the number of the last clock since Start (0: the first)
    double nextDueNs = 0;       // when clock `clock + 1` is due (CLOCK_MONOTONIC)
    double periodNs = 0;        // one clock
};

struct ClockIn {
    ClockIn();
    ~ClockIn();
    ClockIn(const ClockIn&) = delete;
    ClockIn& operator=(const ClockIn&) = delete;

    // The MIDI input thread's own.
    ClockDll dll;
    bool startPending = false;  // a Start or Continue came; the next clock is the first
    std::int64_t clock = -1;
    // Published by the input thread: a sequence count (odd while it writes) around the values.
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<bool> known{false};
    std::atomic<std::int64_t> publishedClock{0};
    std::atomic<double> nextDueNs{0};
    std::atomic<double> periodNs{0};
    std::atomic<std::int64_t> lastArrivalNs{0};
    // The transport: running from the first clock after Start or Continue until Stop, a stalled
    // clock, or the window's end of it; `changes` counts each change for the window.
    std::atomic<bool> running{false};
    std::atomic<std::uint32_t> changes{0};
    int wakeFd = -1;  // an eventfd, written at each change of `running`
};

// MIDI input thread; no allocation, no waiting. One real-time byte (0xF8-0xFF) that arrived at
// `arrivalNs`; bytes other than clock, Start, Continue and Stop are ignored.
void ClockInFeed(ClockIn& in, std::uint8_t byte, std::int64_t arrivalNs);
// Any thread; never waits (a reading torn by a write is read again).
ClockPosition ClockInPosition(const ClockIn& in);
// Any thread. The followed tempo in quarter notes a minute; 0 while none is known.
double ClockInBpm(const ClockIn& in);
// Window thread. True when the clock runs but none came for more than a beat before `nowNs`:
// then it is no longer running (the window stops playback), until the next Start or Continue.
bool ClockInEndIfStalled(ClockIn& in, std::int64_t nowNs);
// Window thread. Empties the eventfd after it woke the window.
void ClockInDrainWake(ClockIn& in);
