// What the fuzz targets do when an invariant breaks: say which, then abort, so that libFuzzer keeps
// the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/fixed_text.h"

// The fuzzing thread.
[[noreturn]] inline void FuzzFailure(const char* what, const char* detail = "") {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, detail);
    std::abort();
}

#define FUZZ_CHECK(condition, what)                      \
    do {                                                 \
        if (!(condition)) FuzzFailure(what, #condition); \
    } while (0)

// The fuzzing thread. A fixed text ends within its capacity and holds only zeros after its text.
template <std::size_t Capacity>
void CheckTerminated(const FixedText<Capacity>& text, const char* what) {
    const std::size_t length = ::strnlen(text.bytes, Capacity);
    if (length >= Capacity) FuzzFailure(what, "has no terminator within its capacity");
    for (std::size_t i = length; i < Capacity; ++i) {
        if (text.bytes[i] != '\0') FuzzFailure(what, "holds bytes after its terminator");
    }
}
