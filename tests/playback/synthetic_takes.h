// Takes with a known answer: a random progression of the codes the chord dialog builds, and a
// melody that sounds every chord tone of each slot (in random order and octave, with short passing
// notes between them), written as the take export writes a take: slot 0 at the second bar line,
// the melody on channel 3, the true chords on channel 1 for the reader to leave aside. The
// harmonisation test and its benchmark share it; the random numbers are the standard Mersenne
// twister's, taken modulo, so a seed gives the same takes everywhere.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "document/meters.h"
#include "harmony/chord_code.h"
#include "harmony/key_tables.h"
#include "midi/smf.h"
#include "playback/midi_grid.h"
#include "playback/takes.h"

struct SyntheticTake {
    int key = 0;
    int meter = 0;
    bool arpeggio = false;
    std::array<std::string, kSlotCount> truth;  // the codes the melody was made from
    std::vector<std::uint8_t> bytes;            // the take's .mid
};

// The pitch classes code `code` strikes in `key`, one bit each (C = bit 0); 0 for no chord.
inline unsigned SyntheticClasses(const std::string& code, int key) {
    const ChordCodeReading reading = ReadChordCode(code);
    if (!reading.prefix.recognised || reading.degree < '1' || reading.degree > '7') return 0;
    const DegreeChord notes = BuildDegreeChord(
        PitchFrame{}, RelatedKeySpelling(reading.prefix.related, key), reading.degree - '0');
    unsigned classes = 0;
    for (int n = 0; n < (reading.seventh ? 4 : 3); ++n)
        classes |= 1u << ((notes.note[n] % 12 + 12) % 12);
    return classes;
}

// Whether `got` gives back `truth`: the same degree of the same related key, or the same pitch
// classes.
inline bool SameChord(const std::string& truth, const std::string& got, int key) {
    const ChordCodeReading a = ReadChordCode(truth);
    const ChordCodeReading b = ReadChordCode(got);
    if (a.prefix.recognised && b.prefix.recognised && a.prefix.related == b.prefix.related &&
        a.degree == b.degree)
        return true;
    return SyntheticClasses(truth, key) != 0 &&
           SyntheticClasses(truth, key) == SyntheticClasses(got, key);
}

inline SyntheticTake MakeSyntheticTake(std::mt19937& random) {
    const auto pick = [&](unsigned n) { return static_cast<int>(random() % n); };
    SyntheticTake take;
    take.key = pick(24);
    take.meter = pick(kMeterCount);
    take.arpeggio = pick(2) == 1;
    for (std::string& code : take.truth) {
        const bool seventh = pick(3) == 0;
        code = WriteChordCode(static_cast<RelatedKey>(pick(kRelatedKeyCount)), 1 + pick(7), seventh,
                              pick(seventh ? 4 : 3));
    }
    const int measure = MeterAt(take.meter)->pattern->steps * kTicksPerQuarter / 2;
    const int slot = take.arpeggio ? measure : measure / 2;

    struct Event {
        std::int64_t tick;
        std::uint8_t status, data1, data2;
    };
    std::vector<Event> melody;
    std::vector<Event> chords;
    // A note played before Play, in the first bar: it lies before slot 0.
    melody.push_back({measure / 4, 0x92, 62, 70});
    melody.push_back({measure / 2, 0x92, 62, 0});
    for (int p = 0; p < kSlotCount; ++p) {
        const unsigned classes = SyntheticClasses(take.truth[p], take.key);
        std::vector<int> tones;
        for (int pc = 0; pc < 12; ++pc) {
            if ((classes >> pc) & 1u) tones.push_back(pc);
        }
        for (std::size_t i = tones.size(); i > 1; --i) std::swap(tones[i - 1], tones[pick(i)]);
        // Each chord tone two units long, a passing note (a step below or above the next chord
        // tone, on no chord tone) one unit, after about half of them.
        struct Played {
            int pc;
            int units;
        };
        std::vector<Played> line;
        for (std::size_t i = 0; i < tones.size(); ++i) {
            line.push_back({tones[i], 2});
            if (i + 1 < tones.size() && pick(2) == 0) {
                const int step = pick(2) == 0 ? -1 - pick(2) : 1 + pick(2);
                const int passing = (tones[i + 1] + step + 12) % 12;
                if (((classes >> passing) & 1u) == 0) line.push_back({passing, 1});
            }
        }
        int units = 0;
        for (const Played& n : line) units += n.units;
        const std::int64_t start = measure + std::int64_t{p} * slot;
        int at = 0;
        for (const Played& n : line) {
            const int note = 60 + 12 * pick(2) + n.pc;
            const std::int64_t on = start + std::int64_t{slot} * at / units;
            at += n.units;
            const std::int64_t off = start + std::int64_t{slot} * at / units;
            melody.push_back({on, 0x92, static_cast<std::uint8_t>(note), 90});
            // Ended by a note-off or a note-on of velocity 0, as keyboards send either.
            melody.push_back({off, static_cast<std::uint8_t>(pick(2) == 0 ? 0x82 : 0x92),
                              static_cast<std::uint8_t>(note), 0});
        }
        for (const int pc : tones) {
            chords.push_back({start, 0x90, static_cast<std::uint8_t>(48 + pc), 80});
            chords.push_back({start + slot, 0x90, static_cast<std::uint8_t>(48 + pc), 0});
        }
    }
    const auto byTick = [](const Event& a, const Event& b) {
        // A release before a strike at the same tick, as a take holds them.
        return a.tick != b.tick ? a.tick < b.tick : (a.data2 == 0) > (b.data2 == 0);
    };
    std::stable_sort(melody.begin(), melody.end(), byTick);
    std::stable_sort(chords.begin(), chords.end(), byTick);
    const auto track = [](const std::vector<Event>& events) {
        SmfTrack t;
        for (const Event& e : events) AppendMidiEvent(t, e.tick, e.status, e.data1, e.data2);
        AppendEndOfTrack(t, t.lastTick);
        return t;
    };
    SmfTrack meta;
    const Meter* m = MeterAt(take.meter);
    AppendTimeSignature(meta, 0, m->numerator, m->denominator, 12 * m->eighthsPerBeat);
    AppendTempo(meta, 0, 500000);
    AppendEndOfTrack(meta, 0);
    const auto header = SmfHeader(3, kTicksPerQuarter);
    take.bytes.assign(header.begin(), header.end());
    for (const SmfTrack& t : {meta, track(chords), track(melody)}) {
        const auto h = SmfTrackHeader(static_cast<std::uint32_t>(t.bytes.size()));
        take.bytes.insert(take.bytes.end(), h.begin(), h.end());
        take.bytes.insert(take.bytes.end(), t.bytes.begin(), t.bytes.end());
    }
    return take;
}

// A take as the program records it, in 4/4 block chords at 500 ms a slot from slot `firstSlot`
// on: over sixteen slots the keyboard outlines C, F, G and C major, four slots each, every triad
// tone a third of the slot.
inline Take CadenceTake(int firstSlot = 0) {
    constexpr std::int64_t kMs = 1'000'000;
    Take take;
    take.beginNs = 1000 * kMs;
    TakeSettings settings;
    settings.timeNs = take.beginNs;
    settings.bpm = 120;
    settings.meter = 8;
    settings.periodMs = 500;
    take.settings.push_back(settings);
    const int chords[4][3] = {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}};
    for (int n = 0; n < kSlotCount; ++n) {
        const int slot = (firstSlot + n) % kSlotCount;
        const std::int64_t at = take.beginNs + (n + 1) * 500 * kMs;
        take.events.push_back(
            {at, 500, TakeSource::BlockTick, 8, static_cast<std::uint8_t>(slot), 0});
        for (int t = 0; t < 3; ++t) {
            const auto note = static_cast<std::uint8_t>(chords[slot / 4][t]);
            take.events.push_back({at + t * 166 * kMs + kMs, 0, TakeSource::Input, 0x92, note, 90});
            take.events.push_back({at + (t + 1) * 166 * kMs, 0, TakeSource::Input, 0x92, note, 0});
        }
    }
    take.endNs = take.beginNs + 17 * 500 * kMs;
    return take;
}
