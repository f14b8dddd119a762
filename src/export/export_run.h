// The whole program behind main: options, theme, playback in virtual time, output.
// Every function of export/ runs on the tool's one thread, and its ticks run there too, in virtual
// time (a signal handler of export_output.h aside); only the encoding of an audio file has a
// thread of its own (audio_file.h).
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

// The exit status for bad input of any kind.
inline constexpr int kBadInputStatus = 2;

// Runs sorvanta-export with the arguments after the program name; listings and --help go to `out`,
// the one line naming a problem to `err`. Returns the exit status: 0, or 2 for bad input.
int RunExport(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err);
