// What the window says, once per run, when the built-in synthesizer cannot sound: which part is
// missing and what to install or start. The standard-error line of the synthesizer stays too.
#pragma once

#include <QString>

#include "midi/midi_out.h"

// Any thread. The message box text for a problem; empty for SoundProblem::None.
QString SoundProblemText(SoundProblem problem);
