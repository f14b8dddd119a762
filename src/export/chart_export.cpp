/*
 * Finds the chart module on disk, loads it at run time and has it draw the theme's chord chart as
 * a PDF. The drawing goes into a string in memory first, and the output is opened only once that
 * has succeeded, so a missing module or a failed drawing never touches the output path.
 */
#include "export/chart_export.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <array>

#include "export/export_output.h"
#include "playback/lead_sheet.h"

namespace {

// The module beside the tool (the build tree), else where an install under the tool's own prefix
// puts it, else where the configured install puts it.
ChordChartEntry LoadChartEntry(std::string& error) {
    std::string folder;
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the length n alone bounds the text.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        folder.assign(self, static_cast<std::size_t>(n));
        // Keeps the trailing slash, which the candidates rely on: "/opt/bin/tool" gives
        // "/opt/bin/".
        folder = folder.substr(0, folder.rfind('/') + 1);
    }
    const std::string candidates[] = {
        folder.empty() ? "" : folder + kChordChartModule,
        folder.empty() ? "" : folder + SORVANTA_CHART_MODULE_FROM_BIN "/" + kChordChartModule,
        std::string(SORVANTA_CHART_MODULE_DIR "/") + kChordChartModule};
    for (const std::string& path : candidates) {
        // Only an unreadable candidate passes the search on; one that is found but does not load,
        // or lacks the entry, ends it with an error.
        if (path.empty() || ::access(path.c_str(), R_OK) != 0) continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = ::dlerror();
            error = "cannot load the chart module " + path + ": " + (why ? why : "");
            return nullptr;
        }
        // The module is never closed, since the returned pointer leads into its code.
        if (void* entry = ::dlsym(module, kChordChartEntry))
            return reinterpret_cast<ChordChartEntry>(entry);
        error = "the chart module " + path + " has no chart in it";
        return nullptr;
    }
    error = std::string("--chart needs the chart module ") + kChordChartModule +
            ", which was not built or installed (it needs Qt)";
    return nullptr;
}

}  // namespace

// The export's one thread: its ticks run on it too, so nothing else holds the playback lock.
bool WriteChartFile(VirtualPlayback& run, Transposition transposition, const std::string& title,
                    const std::string& path, std::string& error) NO_THREAD_SAFETY_ANALYSIS {
    const ChordChartEntry draw = LoadChartEntry(error);
    if (draw == nullptr) return false;
    std::array<ChordName, kSlotCount> names;
    SlotChordNames(run.engine.doc, run.engine.frame, run.engine.resolved, names);
    const ChordChart chart = BuildChordChart(run.engine.doc, names, run.arpeggio, transposition, title);
    std::string pdf;
    // Zero means failure, with the reason left to the module through `error`.
    if (draw(&chart, &pdf, &error) == 0) return false;
    AtomicFile file;
    return OpenExportOutput(path, file, error) &&
           WriteAtomicFile(file, pdf.data(), pdf.size(), error) && CommitExportOutput(file, error);
}
