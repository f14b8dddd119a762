/*
 * Ties the keyboard input and the ticks to the engine's output and takes. The sink carries the
 * engine as an untyped context, which the two callbacks cast back, while the tick functions use it
 * directly. With engine.takes null nothing is recorded, but a tick's notes are still sent.
 */
#include "playback/play_along.h"

#include "midi/midi_out.h"
#include "playback/engine.h"
#include "playback/keys_follow.h"
#include "playback/takes.h"

namespace {

// MIDI input thread: each message played is kept in the take.
void RecordInput(void* context, std::int64_t arrivalNs, const InputMessage& played,
                 const InputMessage& struck) {
    Takes* takes = static_cast<Engine*>(context)->takes;
    if (takes != nullptr) RecordTakeInput(*takes, arrivalNs, played, struck);
}

// MIDI input thread: the note a struck key sounds when the keys follow the chord.
int SoundOf(void* context, int key) {
    return KeysFollowNote(*static_cast<const Engine*>(context), key);
}

}  // namespace

PlayAlongSink EnginePlayAlongSink(Engine& engine) {
    PlayAlongSink sink{&engine.midi, RecordInput, &engine};
    sink.soundOf = SoundOf;
    return sink;
}

void TickNoteOn(Engine& engine, int channel, int note, int velocity) {
    // The mask keeps the channel inside the status byte's low four bits, so channel 10 gives 0x99.
    // The take below gets its bytes from this packed message, not from the arguments, so it holds
    // the note and velocity as ShortMessage adjusted them.
    const std::uint32_t message = ShortMessage(0x90 + ((channel - 1) & 0x0F), note, velocity);
    MidiOutShortMsg(engine.midi, message);
    if (engine.takes == nullptr) return;
    RecordTakeChord(*engine.takes, TickDueNs(), static_cast<std::uint8_t>(message & 0xFF),
                    static_cast<std::uint8_t>((message >> 8) & 0xFF),
                    static_cast<std::uint8_t>((message >> 16) & 0xFF));
}

void RecordTick(Engine& engine, bool arpeggio, int slot, int step) {
    if (engine.takes == nullptr) return;
    RecordTakeTick(*engine.takes, TickDueNs(), engine.playback.periodMs,
                   TextToInt(engine.doc.meter), arpeggio, slot, step);
}
