/*
 * Runs start-up steps on their own threads; a step that gets no thread yields an empty handle,
 * which FinishEarlyStart skips.
 */
#include "shell/early_start.h"

#include <fontconfig/fontconfig.h>

#include <QDBusConnection>
#include <system_error>

namespace {

std::thread StartBeside(void (*step)()) {
    try {
        return std::thread(step);
    } catch (const std::system_error&) {
        return {};
    }
}

}  // namespace

std::thread StartLoadingFontConfig() {
    return StartBeside([] { FcInit(); });
}

std::thread StartConnectingSessionBus() {
    return StartBeside([] { QDBusConnection::sessionBus(); });
}

void FinishEarlyStart(std::thread& started) {
    // Destroying a std::thread that is still joinable ends the program.
    if (started.joinable()) started.join();
}
