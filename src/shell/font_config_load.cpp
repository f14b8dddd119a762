/*
 * Loads fontconfig on its own thread and joins it later, if that thread could start.
 */
#include "shell/font_config_load.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

std::thread StartLoadingFontConfig() {
    try {
        return std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        return {};
    }
}

void FinishLoadingFontConfig(std::thread& loading) {
    if (loading.joinable()) loading.join();
}
