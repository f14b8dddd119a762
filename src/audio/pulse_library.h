// PulseAudio's client entry points, taken from the library when the synthesizer's loader first
// opens an output (dlopen), not linked: libpulse and the fifteen others it pulls in (libsndfile
// and its codecs, libsystemd's compression and crypto) would otherwise load at the program's
// start, about 2.8 ms before the window's first frame, for an output that opens only after it.
#pragma once

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#define SORVANTA_PULSE_FUNCTIONS(X)     \
    X(pa_context_connect)               \
    X(pa_context_disconnect)            \
    X(pa_context_get_sink_info_by_name) \
    X(pa_context_get_state)             \
    X(pa_context_new)                   \
    X(pa_context_rttime_new)            \
    X(pa_context_set_state_callback)    \
    X(pa_context_unref)                 \
    X(pa_operation_cancel)              \
    X(pa_operation_unref)               \
    X(pa_rtclock_now)                   \
    X(pa_stream_connect_playback)       \
    X(pa_stream_disconnect)             \
    X(pa_stream_get_state)              \
    X(pa_stream_new)                    \
    X(pa_stream_set_state_callback)     \
    X(pa_stream_set_write_callback)     \
    X(pa_stream_unref)                  \
    X(pa_stream_writable_size)          \
    X(pa_stream_write)                  \
    X(pa_threaded_mainloop_free)        \
    X(pa_threaded_mainloop_get_api)     \
    X(pa_threaded_mainloop_lock)        \
    X(pa_threaded_mainloop_new)         \
    X(pa_threaded_mainloop_set_name)    \
    X(pa_threaded_mainloop_signal)      \
    X(pa_threaded_mainloop_start)       \
    X(pa_threaded_mainloop_stop)        \
    X(pa_threaded_mainloop_unlock)      \
    X(pa_threaded_mainloop_wait)

// Each member has the name and type of the library's function.
struct PulseLibrary {
#define SORVANTA_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    SORVANTA_PULSE_FUNCTIONS(SORVANTA_PULSE_MEMBER)
#undef SORVANTA_PULSE_MEMBER
};

// Any thread but the tick's and the audio thread: the first call loads the library (once, safe
// from several threads). Null when the library or one of its functions is missing.
const PulseLibrary* LoadPulseLibrary();
// Any thread, once LoadPulseLibrary has given the library (every output was opened after it).
const PulseLibrary& Pulse();
