#include "midi/fluid_library.h"

#include <dlfcn.h>

namespace {

// The library's name with its ABI version (FluidSynth 2.x).
static_assert(FLUIDSYNTH_VERSION_MAJOR == 2);
constexpr const char* kFluidLibraryName = "libfluidsynth.so.3";

// The loading thread: opens the library and finds every function; null when one is missing.
const FluidLibrary* Load() {
    // Global, as a linked library would be: QuietSoundLibraries finds the sound libraries it
    // brings by name.
    void* handle = dlopen(kFluidLibraryName, RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) return nullptr;
    static FluidLibrary library;  // stays: the library is never closed
    bool complete = true;
#define SORVANTA_FLUID_LOAD(name)                                             \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    SORVANTA_FLUID_FUNCTIONS(SORVANTA_FLUID_LOAD)
#undef SORVANTA_FLUID_LOAD
    return complete ? &library : nullptr;
}

}  // namespace

const FluidLibrary* LoadFluidLibrary() {
    static const FluidLibrary* const loaded = Load();
    return loaded;
}

const FluidLibrary& Fluid() {
    return *LoadFluidLibrary();
}
