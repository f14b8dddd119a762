#include "audio/pulse_library.h"

#include <dlfcn.h>

namespace {

// The library's name with its ABI version.
constexpr const char* kPulseLibraryName = "libpulse.so.0";

// The loading thread: opens the library and finds every function; null when one is missing.
const PulseLibrary* Load() {
    void* handle = dlopen(kPulseLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static PulseLibrary library;  // stays: the library is never closed
    bool complete = true;
#define SORVANTA_PULSE_LOAD(name)                                             \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    SORVANTA_PULSE_FUNCTIONS(SORVANTA_PULSE_LOAD)
#undef SORVANTA_PULSE_LOAD
    return complete ? &library : nullptr;
}

}  // namespace

const PulseLibrary* LoadPulseLibrary() {
    static const PulseLibrary* const loaded = Load();
    return loaded;
}

const PulseLibrary& Pulse() {
    return *LoadPulseLibrary();
}
