/*
 * Runs the harmony engine in two stages over one Engine: the first fills the resolved slots, which
 * the second reads, so resolving has to come before voicing.
 */
#include "playback/rebuild.h"

#include "harmony/resolve.h"
#include "harmony/voicing.h"
#include "playback/engine.h"
#include "playback/keys_follow.h"
#include "playback/meter.h"
#include "playback/ramp.h"

void ResolveEngineProgression(Engine& engine) {
    ResolveProgression(engine.resolved, engine.tables, engine.frame, engine.doc);
    PublishKeysFollow(engine);
}

void VoiceEngineProgression(Engine& engine) {
    VoiceProgression(engine.voiced, engine.resolved);
    BuildMeterPattern(engine);
    RampResolveKeys(engine);  // nothing without a key move
}
