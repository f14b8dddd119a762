/*
 * Opens Qt's shared session bus connection on a helper thread, whose discarded result later
 * callers get from Qt's cache.
 */
#include "shell/session_bus_connect.h"

#include <QDBusConnection>
#include <system_error>

std::thread StartConnectingSessionBus() {
    try {
        return std::thread([] { QDBusConnection::sessionBus(); });
    } catch (const std::system_error&) {
        return {};
    }
}

void FinishConnectingSessionBus(std::thread& connecting) {
    if (connecting.joinable()) connecting.join();
}
