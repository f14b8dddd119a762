// The harmony engine run over the engine's own records: what every edit and Play rebuild.
#pragma once

#include "playback/engine.h"

// Window thread, under the playback lock while a timer may run. Key tables from the document's
// key and the frame, then the sixteen resolved slots.
void ResolveEngineProgression(Engine& engine) REQUIRES(engine.playbackLock);
// Window thread, under the playback lock while a timer may run. The voiced slots from the
// resolved ones, then the meter pattern, whose velocities follow the document.
void VoiceEngineProgression(Engine& engine) REQUIRES(engine.playbackLock);
