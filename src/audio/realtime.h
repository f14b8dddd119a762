// Real-time scheduling for the threads that keep time (the playback timer, the audio thread), the
// way desktop audio clients get it: SCHED_FIFO outright where the process may have it (root, or
// a real-time priority limit from the system's settings), else from RealtimeKit over the system
// D-Bus, which grants it to a process that keeps to a CPU time limit (RLIMIT_RTTIME). Where
// neither is available the thread runs on at normal priority: the sound stays on time while the
// machine has idle CPU, and under full load a late audio callback loses sound (never time), and a
// late timer tick sounds its notes at once, off the grid.
#pragma once

// How a thread came to its priority.
enum class Realtime { Granted, ThroughRealtimeKit, Refused };

// The calling thread. Asks for SCHED_FIFO at `priority` (1-99), through RealtimeKit at the most
// it grants (at most `priority`) where that is refused. Blocks up to a second on the bus, so call
// it once, when the thread starts, never where it must not wait.
Realtime MakeThisThreadRealtime(int priority);
