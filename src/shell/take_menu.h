// The takes in the window: the right-click menu's items to export them, and the export itself
// with a save dialog of its own (its folder is remembered apart from the theme's).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "harmony/chord_name.h"
#include "playback/take_export.h"
#include "shell/context_menu.h"

struct Engine;
class QWidget;

// Window thread. "演奏を書き出す…" for the last take (the one still running while playing) and
// beside it "演奏を楽譜に書き出す…" for the same take as a lead sheet (and, while the keys follow
// the chord, "押した鍵盤で演奏を書き出す…" for it with the keys as struck), then one item per
// earlier take by its start time and length. No items without takes.
std::vector<ContextMenuItem> TakeMenuItems(Engine& engine, QWidget* owner);
// Window thread. Asks for a .mid name and writes take `index` (0: the last) there, with the notes
// that sounded or the keys as struck; a take with no played note writes nothing and says so.
void ExportTakeCommand(Engine& engine, QWidget* owner, int index,
                       TakeKeys keys = TakeKeys::Sounded);
// Window thread. Asks for a .musicxml name and writes take `index` (0: the last) there as a lead
// sheet, with the chord symbols of the theme's slots as they are now.
void ExportTakeScoreCommand(Engine& engine, QWidget* owner, int index);
// Window thread. The names of the theme's slots as they are now, as the chord cells' tooltips
// spell them.
void CurrentSlotChordNames(Engine& engine, std::span<ChordName, kSlotCount> names);
// Window thread. A take as the menus list it: its start time and length, "12:03:45 (1:20)".
std::string TakeItemText(const TakeSummary& take);
