// The keys that follow the chord (和音に合わせる鍵盤): while the loop plays, a strike at
// "Sorvanta in" sounds the note harmony's chord_keys.h gives its key over the slot that sounds,
// the one the ticks struck last (the playhead's slot), in the key the ramp plays; the MIDI
// output's held keys release what each strike sounded. Off by default; with it off, or while
// nothing plays, every key sounds as struck.
#pragma once

#include "playback/engine.h"

// Window thread.
void SetKeysFollow(Engine& engine, bool on);
bool KeysFollowOn(const Engine& engine);
// Window thread, after the progression was resolved (the playback lock held while a timer may
// run): the tones of every slot, from the resolved slots, the key tables and the codes.
void PublishKeysFollow(Engine& engine) REQUIRES(engine.playbackLock);
// MIDI input thread; no allocation, no lock, no wait. The note a strike of `key` sounds now.
int KeysFollowNote(const Engine& engine, int key);
