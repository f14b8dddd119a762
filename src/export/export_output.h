// The export's output file, written whole or not at all through files/atomic_file.h; a signal
// that ends the tool takes the temporary away with it. Every function here runs on the tool's one
// thread (the handler on whatever the signal interrupts).
#pragma once

#include <string>

#include "files/atomic_file.h"

// SIGINT, SIGTERM and SIGHUP remove the output's temporary, if any, and end the tool with
// 128 + the signal's number, as shells report a program a signal ended.
void InstallExportSignalHandlers();

// Opens the output's temporary and arms its removal on those signals (up to eight outputs open at
// once, as the stems are).
bool OpenExportOutput(const std::string& path, AtomicFile& file, std::string& error);
// Renames the temporary over the output; disarms the removal.
bool CommitExportOutput(AtomicFile& file, std::string& error);

// Both names lead to one file (same device and inode, links followed).
bool IsSameFile(const std::string& a, const std::string& b);
