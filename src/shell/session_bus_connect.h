// The accessibility bridge connects to the desktop's session bus when the first control gets its
// text, and the window thread waits there until the bus answers or, where no bus address is
// known, until D-Bus has tried to start one (a process started and failed: 15 to 20 ms on the
// build machine under Xvfb). Asking for the session bus on a thread of its own as soon as the
// QApplication exists makes that attempt run beside the window's making; the bridge then finds the
// connection made (or known to be missing), the same one it would have made itself.
#pragma once

#include <thread>

// Window thread, just after the QApplication is made: starts connecting to the session bus. The
// result is not joinable when no thread could start (the bridge then connects itself).
std::thread StartConnectingSessionBus();

// Window thread, once the window is made: waits for that attempt to end.
void FinishConnectingSessionBus(std::thread& connecting);
