// The three ascending upper voices of every slot.
#pragma once

struct Engine;

// Window thread (under the playback lock). Replaces all sixteen voiced slots from the resolved
// slots, then rebuilds the meter pattern (BuildMeterPattern) as its last step.
void VoiceProgression(Engine& engine);
