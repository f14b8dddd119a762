// A take as a Standard MIDI File, and the two calls the window's menu needs.
//
// Format 1 at 480 ticks a quarter: a meta track (theme name, time signature and tempo, each again
// where it changed), the chords track (channels 1 and 2 as they sounded) and the melody track
// (channel 3 as it was played, with the treble program at the start, as the synthesizer played
// it). Times sit on the theme's beat grid: the take's first tick falls on the second bar line, so
// the first bar holds what was played just before Play. Between two ticks a message is placed by
// its time between them; before the first and after the last, by the tick period.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "playback/lead_sheet.h"
#include "playback/takes.h"

enum class TakeExportResult {
    Written,
    NoTake,       // no take of that index
    NoNotes,      // the take holds no played note: nothing is written
    WriteFailed,  // `error` says why; the file at the path is as it was
};

struct TakeSummary {
    std::int64_t beginWallSeconds = 0;  // Play, seconds since the epoch
    std::int64_t lengthMs = 0;
    bool running = false;  // the take still being played
};

// Which notes of the keyboard a take's .mid holds: those that sounded, or the keys as they were
// struck (they differ where the keys followed the chord).
enum class TakeKeys { Sounded, Struck };

// Window thread. The takes newest first: index 0 is the last take, the one still running while
// playing.
std::vector<TakeSummary> ListTakes(const Takes& takes, std::int64_t nowNs);
// Window thread. Take `index` of ListTakes (the running one gathered as it stands); false for none.
bool TakeAt(const Takes& takes, int index, std::int64_t nowNs, Take& take);
// Window thread. Writes take `index` of ListTakes to `path` with the atomic writer.
TakeExportResult ExportTake(const Takes& takes, int index, std::int64_t nowNs,
                            const std::string& path, std::string& error,
                            TakeKeys keys = TakeKeys::Sounded);

// Any thread. The file's bytes; NoNotes (and no bytes) for a take without a played note.
TakeExportResult TakeMidiBytes(const Take& take, std::vector<std::uint8_t>& bytes,
                               TakeKeys keys = TakeKeys::Sounded);

// Any thread. The take as a lead sheet on the same grid as its .mid (the first bar what was
// played before Play): the key, meter and tempo at its start, a chord symbol where each slot
// began (`names`: the slots' chords; in arpeggio mode at the measure's first step), and the
// notes played on the keyboard. NoNotes for a take without a played note.
TakeExportResult TakeLeadSheet(const Take& take, std::span<const ChordName, kSlotCount> names,
                               LeadSheet& sheet);
// Window thread. Writes take `index` of ListTakes to `path` as MusicXML (lead_sheet.h).
TakeExportResult ExportTakeMusicXml(const Takes& takes, int index, std::int64_t nowNs,
                                    std::span<const ChordName, kSlotCount> names,
                                    const std::string& path, std::string& error);
