#include "audio/realtime.h"

#include <dbus/dbus.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// RealtimeKit's own default ceiling; asking for more is refused.
constexpr int kRealtimeKitMaxPriority = 20;
// The CPU time a real-time thread may take without sleeping before the kernel sends SIGXCPU:
// RealtimeKit grants real-time only to a process that limits it (to 200 ms at most). Our
// threads sleep every few milliseconds.
constexpr rlim_t kRealtimeCpuLimitUs = 200'000;

// The calling thread: SCHED_FIFO at `priority`, asked of the kernel outright.
bool SetFifo(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

// The calling thread. Keeps RLIMIT_RTTIME within what RealtimeKit accepts.
bool LimitRealtimeCpu() {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= kRealtimeCpuLimitUs &&
        limit.rlim_cur <= limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max = kRealtimeCpuLimitUs;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

// The calling thread. RealtimeKit's MakeThreadRealtime for this thread; false where there is no
// system bus, no RealtimeKit, or it says no.
bool AskRealtimeKit(int priority) {
    if (!LimitRealtimeCpu()) return false;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    if (bus == nullptr) {
        dbus_error_free(&error);
        return false;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    bool granted = false;
    if (DBusMessage* call = dbus_message_new_method_call(
            "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
            "org.freedesktop.RealtimeKit1", "MakeThreadRealtime")) {
        const dbus_uint64_t thread = static_cast<dbus_uint64_t>(gettid());
        const dbus_uint32_t level = static_cast<dbus_uint32_t>(priority);
        if (dbus_message_append_args(call, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &level,
                                     DBUS_TYPE_INVALID)) {
            DBusMessage* reply =
                dbus_connection_send_with_reply_and_block(bus, call, 1000, &error);
            granted = reply != nullptr && !dbus_error_is_set(&error);
            if (reply != nullptr) dbus_message_unref(reply);
        }
        dbus_message_unref(call);
    }
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return granted;
}

}  // namespace

Realtime MakeThisThreadRealtime(int priority) {
    if (SetFifo(priority)) return Realtime::Granted;
    if (AskRealtimeKit(std::min(priority, kRealtimeKitMaxPriority)))
        return Realtime::ThroughRealtimeKit;
    return Realtime::Refused;
}
