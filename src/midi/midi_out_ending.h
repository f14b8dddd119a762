// The last reset and close of the MIDI output at the program's end, in a bounded time: a back end
// stuck in a server that no longer answers (a hung sound server, a stopped jackd) must not keep
// the program from ending.
#pragma once

#include <chrono>

#include "midi/midi_out.h"

// A port waits up to a second for its server to take the last releases and up to one more for a
// last All Notes Off; the rest is for the back ends' own closing.
inline constexpr std::chrono::milliseconds kEndingPatience{4000};

// Window thread, after the timer was killed. Releases everything (MidiOutResetAll) and closes the
// output on a thread of its own, and waits up to `patience` for it. True when it finished. False
// when a back end is still stuck: that thread is then left behind, holding the output, and the
// caller must end the process with _exit (the stuck library may make static destructors wait too).
bool ResetAndCloseWithin(MidiOut& out, std::chrono::milliseconds patience = kEndingPatience);
