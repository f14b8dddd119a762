/*
 * Turns the keyboard's raw bytes into whole messages, plays each, then hands it to the recorder.
 */
#include "midi/play_along_in.h"

#include "midi/clock_in.h"
#include "midi/midi_out.h"

void PlayAlongDeliver(const PlayAlongSink& sink, MidiInParser& parser, const std::uint8_t* bytes,
                      std::size_t size, std::int64_t arrivalNs) {
    for (std::size_t i = 0; i < size; ++i) {
        // Real-time bytes may fall inside another message, so the clock gets them before the
        // parser's check.
        if (bytes[i] >= 0xF8 && sink.clock != nullptr) ClockInFeed(*sink.clock, bytes[i], arrivalNs);
        InputMessage message;
        if (!MidiInFeed(parser, bytes[i], message)) continue;
        // A note-on of velocity 0 is a release, so soundOf is not asked.
        const bool strike = message.status == (0x90 | kInputChannel) && message.data2 > 0;
        const int sounds =
            strike && sink.soundOf != nullptr ? sink.soundOf(sink.context, message.data1) : -1;
        const InputMessage played =
            sink.out != nullptr ? MidiOutPlayAlong(*sink.out, message, arrivalNs, sounds) : message;
        if (sink.record != nullptr) sink.record(sink.context, arrivalNs, played, message);
    }
}
