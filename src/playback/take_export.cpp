/*
 * Turns a recorded take into a MIDI file or a lead sheet. Both ways begin alike: the take gives a
 * grid of ticks, the grid gives each event its position in the file, and what falls before the
 * file is left out. The MIDI way places the events first, because the end found there closes the
 * tracks built afterwards; the lead sheet gets its notes and end from PlayedNotes. The export
 * functions look a take up by index and write only a finished result, so a take without played
 * notes leaves no file.
 */
#include "playback/take_export.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "document/meters.h"
#include "files/atomic_file.h"
#include "midi/channels.h"
#include "midi/held_keys.h"
#include "midi/smf.h"
#include "midi/sounding_notes.h"
#include "playback/take_grid.h"

namespace {

// Picks what belongs on the chords track. The low four bits of a status count channels from 0 and
// the constants from 1, hence the added 1: 0x91 is channel 2. A release passes when it is a
// note-on with velocity 0; a status of 0x80 does not.
bool IsPartMessage(const TakeEvent& e) {
    if (e.source != TakeSource::Window && e.source != TakeSource::Chords) return false;
    if ((e.status & 0xF0) != 0x90 && (e.status & 0xF0) != 0xC0) return false;
    const int channel = (e.status & 0x0F) + 1;
    return channel == kTrebleChannel || channel == kBassChannel;
}

// Any thread. Each event's file position (negative: before the file), the end (the take's end or
// its last event, whichever is later) and whether a key was struck on the keyboard.
bool PlaceEvents(const Take& take, const std::vector<GridTick>& ticks,
                 std::vector<std::int64_t>& positions, std::int64_t& end) {
    positions.resize(take.events.size());
    bool played = false;
    end = PositionOf(ticks, take.endNs);
    for (std::size_t i = 0; i < take.events.size(); ++i) {
        const TakeEvent& e = take.events[i];
        positions[i] = PositionOf(ticks, e.timeNs);
        // The negative position stays in the list, where AppendTakeEvents takes it as the sign to
        // skip the event. Such an event neither moves the end nor counts as played.
        if (positions[i] < 0) continue;
        end = std::max(end, positions[i]);
        // A note-on with velocity 0 is a release and does not count as a struck key.
        if (e.source == TakeSource::Input && (e.status & 0xF0) == 0x90 && e.data2 > 0) {
            played = true;
        }
    }
    return played;
}

// Any thread. The tempo map: the theme's name, the grid at the start, then each change of the
// time signature or the tempo where its tick falls.
SmfTrack TakeTempoMap(const std::vector<GridTick>& ticks, const GridTick& startTick,
                      const TakeSettings* startSettings, std::int64_t end) {
    std::optional<std::string_view> name;
    // An empty theme name leaves the optional without a value instead of passing on an empty text.
    if (startSettings != nullptr && !startSettings->themeName.view().empty()) {
        name = startSettings->themeName.view();
    }
    MidiGrid current = startTick.grid;
    std::vector<SmfMapChange> changes = {GridMapChange(current, 0, true, true)};
    for (const GridTick& t : ticks) {
        // The entry at position 0 already holds the start grid, so ticks up to there add nothing.
        if (t.position <= 0) continue;
        const bool meter =
            t.grid.numerator != current.numerator || t.grid.denominator != current.denominator;
        const bool tempo = t.grid.microsPerQuarter != current.microsPerQuarter;
        // Each tick is compared with the one before it: going from 4/4 to 3/4 at the same tempo
        // adds an entry for the meter alone, and an unchanged grid adds none.
        if (meter || tempo) changes.push_back(GridMapChange(t.grid, t.position, meter, tempo));
        current = t.grid;
    }
    return TempoMapTrack(name, changes, end);
}

// Any thread. The parts as they sounded (channels 1 and 2) and the keyboard (channel 3, the notes
// that sounded or the keys as struck), each released at the end where it still sounds.
void AppendTakeEvents(const Take& take, const std::vector<std::int64_t>& positions,
                      std::int64_t end, TakeKeys keys, SmfTrack& chords, SmfTrack& melody) {
    SoundingNotes sounding;
    HeldKeys held;
    int struckKey = -1;  // the key struck for the next input message, when it sounded another
    for (std::size_t i = 0; i < take.events.size(); ++i) {
        const TakeEvent& e = take.events[i];
        if (positions[i] < 0) continue;
        if (e.source == TakeSource::Struck) {
            struckKey = e.data1;
        } else if (IsPartMessage(e)) {
            // Program changes are written but not counted, as only notes need a release at the
            // end.
            if ((e.status & 0xF0) == 0x90) CountNoteOn(sounding, e.status, e.data1, e.data2);
            AppendMidiEvent(chords, positions[i], e.status, e.data1, e.data2);
        } else if (e.source == TakeSource::Input) {
            // A Struck event is not written itself; it changes the input message that follows. If
            // key 61 was struck and sounded as 60, the file gets 61 with TakeKeys::Struck and 60
            // otherwise.
            const bool asStruck = keys == TakeKeys::Struck && struckKey >= 0;
            const InputMessage message{e.status,
                                       asStruck ? static_cast<std::uint8_t>(struckKey) : e.data1,
                                       e.data2};
            // Used up by one input message, so a later one without a Struck event of its own keeps
            // its data1.
            struckKey = -1;
            // The keys are tracked as they are written, not as they came in, so the releases at
            // the end match the notes in the file.
            HeldKeysApply(held, message);
            AppendMidiEvent(melody, positions[i], message.status, message.data1, message.data2);
        }
    }
    ReleaseSounding(sounding, [&](int channel, int note) {
        AppendMidiEvent(chords, end, static_cast<std::uint8_t>(0x90 | channel),
                        static_cast<std::uint8_t>(note), 0);
    });
    InputMessage releases[kMaxHeldReleases];
    const int releaseCount = HeldKeysReleases(held, releases);
    for (int k = 0; k < releaseCount; ++k) {
        AppendMidiEvent(melody, end, releases[k].status, releases[k].data1, releases[k].data2);
    }
    // The end marks come after the releases, since nothing may follow them in a track.
    AppendEndOfTrack(chords, end);
    AppendEndOfTrack(melody, end);
}

}  // namespace

// Index 0 is the newest take. A running take holds that place and moves the kept ones up by one:
// with three kept, index 1 is then kept[2], the last in the list, and index 4 gives false. On
// false `take` is left as it was.
bool TakeAt(const Takes& takes, int index, std::int64_t nowNs, Take& take) {
    if (index < 0) return false;
    if (takes.running) {
        if (index == 0) {
            take = GatherRunningTake(takes, nowNs);
            return true;
        }
        --index;
    }
    if (static_cast<std::size_t>(index) >= takes.kept.size()) return false;
    take = takes.kept[takes.kept.size() - 1 - static_cast<std::size_t>(index)];
    return true;
}

TakeExportResult TakeMidiBytes(const Take& take, std::vector<std::uint8_t>& bytes,
                               TakeKeys keys) {
    // Cleared before anything can fail, so that NoNotes returns with no bytes of an earlier take.
    bytes.clear();
    const std::vector<GridTick> ticks = GridTicks(take);
    std::vector<std::int64_t> positions;
    std::int64_t end = 0;
    if (!PlaceEvents(take, ticks, positions, end)) return TakeExportResult::NoNotes;

    const GridTick& startTick = StartTick(ticks);
    const TakeSettings* startSettings = SettingsAt(take, startTick.timeNs);
    SmfTrack chords;
    AppendTrackName(chords, "Chords");
    if (take.cut && startSettings != nullptr) {
        // The program changes of Play lie before what was kept.
        AppendMidiEvent(chords, 0, 0xC0 | (kTrebleChannel - 1),
                        static_cast<std::uint8_t>(startSettings->trebleProgram), 0);
        AppendMidiEvent(chords, 0, 0xC0 | (kBassChannel - 1),
                        static_cast<std::uint8_t>(startSettings->bassProgram), 0);
    }
    SmfTrack melody;
    AppendTrackName(melody, "Melody");
    // The melody track gets a program change in either case, with program 0 when no settings are
    // known at the start.
    const int melodyProgram = startSettings != nullptr ? startSettings->trebleProgram : 0;
    // kInputChannel counts from 0, unlike the two part channels above, so no 1 is taken off.
    AppendMidiEvent(melody, 0, 0xC0 | kInputChannel, static_cast<std::uint8_t>(melodyProgram), 0);
    AppendTakeEvents(take, positions, end, keys, chords, melody);

    // The 3 is the number of track chunks appended below, so a further track has to raise it.
    const auto header = SmfHeader(3, kTicksPerQuarter);
    bytes.assign(header.begin(), header.end());
    AppendTrackChunk(bytes, TakeTempoMap(ticks, startTick, startSettings, end));
    AppendTrackChunk(bytes, chords);
    AppendTrackChunk(bytes, melody);
    return TakeExportResult::Written;
}

TakeExportResult TakeLeadSheet(const Take& take, std::span<const ChordName, kSlotCount> names,
                               LeadSheet& sheet) {
    // Nothing of an earlier sheet may remain. When the result is NoNotes, the sheet has its
    // heading filled in but neither notes nor chords.
    sheet = LeadSheet{};
    const std::vector<GridTick> ticks = GridTicks(take);
    const GridTick* startTick = &StartTick(ticks);
    const TakeSettings* settings = SettingsAt(take, startTick->timeNs);
    if (settings != nullptr) {
        sheet.title = std::string(settings->themeName.view());
        sheet.key = settings->key;
        sheet.meter = settings->meter;
        sheet.bpm = settings->bpm;
        sheet.program = settings->trebleProgram;
    }
    if (sheet.title.empty()) sheet.title = "Sorvanta";
    if (MeterAt(sheet.meter) == nullptr) sheet.meter = 8;  // the grid's own fallback
    sheet.microsPerQuarter = startTick->grid.microsPerQuarter;
    sheet.channel = kInputChannel + 1;

    std::int64_t end = 0;
    sheet.notes = PlayedNotes(take, ticks, end);
    if (sheet.notes.empty()) return TakeExportResult::NoNotes;
    for (const TakeEvent& e : take.events) {
        if (!IsTick(e)) continue;
        const std::int64_t at = PositionOf(ticks, e.timeNs);
        if (at < 0) continue;
        const bool arpeggio = e.source == TakeSource::ArpeggioTick;
        // The remainder keeps the index within `names` whatever number the event carries.
        const int slot = e.data1 % kSlotCount;
        // A block chord's tick adds its name each time, an arpeggio's only when data2 is 0: of
        // ticks with data2 0, 1 and 2 the first alone adds one, so the name is not repeated
        // throughout the slot.
        if ((!arpeggio || e.data2 == 0) && names[slot].holdsChord)
            sheet.chords.push_back({at, names[slot]});
    }
    sheet.length = end;
    return TakeExportResult::Written;
}

TakeExportResult ExportTakeMusicXml(const Takes& takes, int index, std::int64_t nowNs,
                                    std::span<const ChordName, kSlotCount> names,
                                    const std::string& path, std::string& error) {
    Take take;
    if (!TakeAt(takes, index, nowNs, take)) return TakeExportResult::NoTake;
    LeadSheet sheet;
    const TakeExportResult made = TakeLeadSheet(take, names, sheet);
    // The reason is handed on before the file is touched, so an existing file at `path` stays as
    // it is when there is nothing to write.
    if (made != TakeExportResult::Written) return made;
    return WriteFileAtomically(path, MusicXmlText(sheet), error) ? TakeExportResult::Written
                                                                 : TakeExportResult::WriteFailed;
}

// The running take comes first, then the kept ones from the back of their list, so a place in this
// list is the index that TakeAt takes.
std::vector<TakeSummary> ListTakes(const Takes& takes, std::int64_t nowNs) {
    std::vector<TakeSummary> list;
    if (takes.running) {
        // Nanoseconds become whole milliseconds, with the rest dropped: 2,500,999,999 gives 2500.
        // A running take is measured up to `nowNs`, as it has no end yet.
        list.push_back({takes.beginWallSeconds, (nowNs - takes.beginNs) / 1'000'000, true});
    }
    for (auto it = takes.kept.rbegin(); it != takes.kept.rend(); ++it) {
        list.push_back({it->beginWallSeconds, (it->endNs - it->beginNs) / 1'000'000, false});
    }
    return list;
}

TakeExportResult ExportTake(const Takes& takes, int index, std::int64_t nowNs,
                            const std::string& path, std::string& error, TakeKeys keys) {
    Take take;
    if (!TakeAt(takes, index, nowNs, take)) return TakeExportResult::NoTake;
    std::vector<std::uint8_t> bytes;
    const TakeExportResult made = TakeMidiBytes(take, bytes, keys);
    if (made != TakeExportResult::Written) return made;
    // The view copies nothing, so `bytes` has to stay unchanged until the write returns. Its
    // length is given because MIDI data contains zero bytes, at which a plain C string would end.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return WriteFileAtomically(path, text, error) ? TakeExportResult::Written
                                                  : TakeExportResult::WriteFailed;
}
