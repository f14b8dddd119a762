/*
 * Turns a take into a melody timed in slots and has it harmonised. A take in memory is first
 * written as MIDI bytes and read back by ReadTakeMelody, the same reader a take file goes through,
 * so both are timed by one rule. The notes are then folded onto the loop's slots and handed to a
 * harmoniser built for a key. ProposeForTake may do this for two keys, HarmoniseTakeFile for the
 * theme's alone.
 */
#include "playback/take_melody.h"

#include <array>

#include "document/meters.h"
#include "midi/midi_in_parse.h"
#include "midi/smf_read.h"
#include "playback/take_export.h"

namespace {

// The meter as a slot counts it: 4/4 where the index names none, as the take's grid falls back.
const Meter& SlotMeter(int meter) {
    const Meter* known = MeterAt(meter);
    return known != nullptr ? *known : *MeterAt(8);
}

}  // namespace

// Divides by 2.0 because a block slot may hold a fraction of a beat: three beats a measure give
// 1.5.
double BeatsPerSlot(int meter, bool arpeggio) {
    const int beats = SlotMeter(meter).beatsPerMeasure;
    return arpeggio ? beats : beats / 2.0;
}

bool ReadTakeMelody(std::span<const std::uint8_t> bytes, int meter, bool arpeggio,
                    std::vector<MelodyNote>& notes, std::string& error) {
    // Cleared before parsing, so a failed read leaves no notes from an earlier call.
    notes.clear();
    SmfContents file;
    if (!ReadSmf(bytes, file, error)) return false;
    // The measure's eighths, at the file's ticks a quarter.
    const double measure = SlotMeter(meter).pattern->steps * file.ticksPerQuarter / 2.0;
    // In 4/4 at 480 ticks a quarter the measure is 8 * 480 / 2 = 1920 ticks and a block slot 960.
    const double slot = arpeggio ? measure : measure / 2;
    // Tick 2400 then becomes (2400 - 1920) / 960 = 0.5, and tick 960 becomes -1: what was played
    // before the second bar line has a negative time.
    const auto at = [&](std::int64_t tick) { return (static_cast<double>(tick) - measure) / slot; };
    struct Struck {
        std::int64_t tick = -1;
        int velocity = 0;
    };
    std::array<Struck, 128> struck{};
    // Resetting the key makes a second release harmless and lets the final sweep call this for
    // keys that are not held.
    const auto end = [&](int key, std::int64_t tick) {
        Struck& s = struck[key];
        if (s.tick >= 0) notes.push_back({at(s.tick), at(tick), key, s.velocity});
        s = Struck{};
    };
    for (const SmfMessage& m : file.messages) {
        if ((m.status & 0x0F) != kInputChannel) continue;
        const int kind = m.status & 0xF0;
        const int key = m.data1 & 0x7F;
        if (kind == 0x90 && m.data2 > 0) {
            end(key, m.tick);  // a key struck again ends what it sounded
            struck[key] = {m.tick, m.data2};
        } else if (kind == 0x80 || kind == 0x90) {
            // A note-on reaches this branch only with velocity 0, which is a release.
            end(key, m.tick);
        }
    }
    for (int key = 0; key < 128; ++key) end(key, file.lastTick);
    return true;
}

bool TakeMelodyOf(const Take& take, TakeMelody& melody) {
    melody = TakeMelody{};
    std::vector<std::uint8_t> bytes;
    // `melody` is already back to its defaults here, so a take without notes leaves nothing old in
    // it.
    if (TakeMidiBytes(take, bytes) != TakeExportResult::Written) return false;
    // The first settings time the whole take, even if the meter or mode changed later.
    if (!take.settings.empty()) {
        const TakeSettings& start = take.settings.front();
        melody.meter = MeterAt(start.meter) != nullptr ? start.meter : 8;
        melody.arpeggio = start.arpeggio;
        // A block tick is a slot; an arpeggio tick is one eighth of the measure.
        melody.slotMs = start.arpeggio ? static_cast<double>(start.periodMs) *
                                             SlotMeter(melody.meter).pattern->steps
                                       : static_cast<double>(start.periodMs);
    }
    if (melody.slotMs <= 0) melody.slotMs = 1000;  // the take's grid falls back to 120 a minute
    std::string error;
    if (!ReadTakeMelody(bytes, melody.meter, melody.arpeggio, melody.notes, error)) return false;
    // The file's second bar line is the take's first tick (for a take cut at its front, its first
    // tick at a bar line), which is slot 0 only when the loop began there.
    for (const TakeEvent& e : take.events) {
        const bool arpeggio = e.source == TakeSource::ArpeggioTick;
        if (!arpeggio && e.source != TakeSource::BlockTick) continue;
        // Skips to the first tick at a bar line, the one GridTicks anchors a cut take on.
        if (take.cut && (arpeggio ? e.data2 != 0 : e.data1 % 2 != 0)) continue;
        const int steps = SlotMeter(e.status).pattern->steps;
        // A block tick at slot 6 shifts the melody by 6; an arpeggio tick at slot 3, step 2 of 8,
        // by 3.25.
        const double offset =
            (e.data1 % kSlotCount) + (arpeggio ? static_cast<double>(e.data2) / steps : 0.0);
        for (MelodyNote& note : melody.notes) {
            note.start += offset;
            note.end += offset;
        }
        // One tick sets the shift; going on would add the offsets of later ticks too.
        break;
    }
    return !melody.notes.empty();
}

bool ProposeForTake(const Take& take, const ThemeDocument& theme, TakeMelody& melody,
                    std::vector<KeyProposals>& groups) {
    groups.clear();
    if (!TakeMelodyOf(take, melody)) return false;
    const MelodySlots folded =
        FoldMelody(melody.notes, BeatsPerSlot(melody.meter, melody.arpeggio));
    int themeKey = TextToInt(theme.key);
    if (themeKey < 0 || themeKey > 23) themeKey = 0;
    // The theme's key comes first, and a second group follows only if the search finds a different
    // key.
    groups.push_back({themeKey, true, {}});
    const int found = FindMelodyKey(folded, themeKey);
    if (found != themeKey) groups.push_back({found, false, {}});
    // Both groups use the same folded melody, so only the key sets their proposals apart.
    for (KeyProposals& group : groups) {
        group.proposals = Harmonise(BuildHarmoniser(group.key), folded);
    }
    return true;
}

ThemeDocument ProposalDocument(const ThemeDocument& theme, const KeyProposals& group,
                               const HarmonyProposal& proposal) {
    // Works on a copy, so `theme` stays unchanged while proposals are tried.
    ThemeDocument chosen = theme;
    if (!group.themeKey) WriteNumber(chosen.key, group.key);
    for (int p = 0; p < kSlotCount; ++p) SlotText(chosen, p).set(proposal.codes[p]);
    return chosen;
}

bool HarmoniseTakeFile(std::span<const std::uint8_t> bytes, const ThemeDocument& theme,
                       std::vector<HarmonyProposal>& proposals, std::string& error) {
    proposals.clear();
    // An unknown meter needs no check here: ReadTakeMelody and BeatsPerSlot both count it as 4/4.
    const int meter = TextToInt(theme.meter);
    const bool arpeggio = TextToInt(theme.arpeggio) != 0;
    std::vector<MelodyNote> notes;
    if (!ReadTakeMelody(bytes, meter, arpeggio, notes, error)) return false;
    // A readable file without melody notes is no failure to ReadTakeMelody, so the error text is
    // set here.
    if (notes.empty()) {
        error = "the take holds no note on channel 3";
        return false;
    }
    // The bytes alone give no starting slot, so unlike TakeMelodyOf this applies no shift: the
    // second bar line counts as slot 0.
    const MelodySlots slots = FoldMelody(notes, BeatsPerSlot(meter, arpeggio));
    proposals = Harmonise(BuildHarmoniser(TextToInt(theme.key)), slots);
    return true;
}
