// sorvanta-export: plays a theme as the window program does, in virtual time, and prints its MIDI
// messages or writes them as a MIDI file or a rendered WAV file.
#include <cstdio>
#include <string_view>
#include <vector>

#include "export/export_run.h"

// Window thread (the only one).
int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return RunExport(args, stdout, stderr);
}
