// The --events listing: one line per message, "TICK STATUS DATA1 DATA2".
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "export/virtual_playback.h"

// Appends the lines of one tick's messages: the tick in decimal (-1 for StartPlayback), the status
// as two upper-case hex digits, the data bytes in decimal.
void AppendEventLines(std::string& text, long long tick, std::span<const StreamMessage> messages);

// Plays `passes` passes from StartPlayback on (only the program changes when the
// theme has no step period) and writes the lines to `out`. False when writing fails.
bool WriteEventLines(VirtualPlayback& run, int passes, std::FILE* out);
