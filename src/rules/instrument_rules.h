// The instrument dialog's list: the 128 General MIDI programs, list index = program number - 1.
#pragma once

#include <optional>
#include <span>

#include "document/theme_document.h"

inline constexpr int kInstrumentCount = 128;

// Any thread. "001 - Acoustic Piano" ... "128 - Gunshot", ASCII, at most 29 characters each.
std::span<const char* const> InstrumentNames();
// Any thread. The list index a stored program selects; empty for a program outside 1-128.
std::optional<int> InstrumentListIndex(int storedProgram);
