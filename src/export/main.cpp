// sorvanta-export: plays a theme as the window program does, in virtual time, and prints its MIDI
// messages or writes them as a MIDI file or a rendered WAV file.
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "export/export_output.h"
#include "export/export_run.h"

// The tool's entry, on its one thread.
int main(int argc, char** argv) {
    InstallExportSignalHandlers();
    // Memory that runs out anywhere ends the tool as any other bad input does; the output's
    // temporary goes with the unwinding.
    try {
        std::vector<std::string_view> args(argv + 1, argv + argc);
        return RunExport(args, stdout, stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("sorvanta-export: out of memory\n", stderr);
        return kBadInputStatus;
    }
}
