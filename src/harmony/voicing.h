// The three ascending upper voices of every slot.
#pragma once

#include "harmony/harmony_types.h"

// Replaces all sixteen voiced slots from the resolved slots.
void VoiceProgression(VoicedSlots& voiced, const ResolvedSlots& resolved);
