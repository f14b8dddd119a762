#include "playback/keys_follow.h"

#include "harmony/chord_keys.h"

void SetKeysFollow(Engine& engine, bool on) {
    engine.keysFollow.on.store(on, std::memory_order_relaxed);
}

bool KeysFollowOn(const Engine& engine) {
    return engine.keysFollow.on.load(std::memory_order_relaxed);
}

void PublishKeysFollow(Engine& engine) {
    ChordTones tones[kSlotCount];
    int last = -1;  // the last slot in playing order that holds a chord
    for (int p = 0; p < kSlotCount; ++p) {
        tones[p] =
            SlotChordTones(engine.resolved[p], engine.tables, SlotText(engine.doc, p).view());
        if (tones[p].chord != 0) last = p;
    }
    // An empty slot takes the chord before it, round the loop: the one that rings on, or after
    // a rest the one heard last.
    for (int p = 0; p < kSlotCount && last >= 0; ++p) {
        if (tones[p].chord == 0) tones[p] = tones[last];
        last = p;
    }
    engine.keysFollow.key.store(TextToInt(engine.doc.key), std::memory_order_relaxed);
    for (int p = 0; p < kSlotCount; ++p) {
        engine.keysFollow.slotTones[p].store(PackChordTones(tones[p]), std::memory_order_relaxed);
    }
}

int KeysFollowNote(const Engine& engine, int key) {
    const KeysFollow& follow = engine.keysFollow;
    if (!follow.on.load(std::memory_order_relaxed)) return key;
    const int position = ReadPlayhead(engine.playhead).position;
    if (position < 0 || position >= kSlotCount) return key;  // nothing plays
    ChordTones tones = UnpackChordTones(follow.slotTones[position].load(std::memory_order_relaxed));
    const int rampKey = engine.rampShown.key.load(std::memory_order_relaxed);
    if (rampKey >= 0)
        tones = TransposeChordTones(tones, rampKey - follow.key.load(std::memory_order_relaxed));
    return ChordKeyNote(key, tones);
}
