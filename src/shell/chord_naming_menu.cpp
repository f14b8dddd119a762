/*
 * Builds a sub-menu with one entry per chord naming, each passing its own value to a copy of the
 * shared callback.
 */
#include "shell/chord_naming_menu.h"

#include <utility>

ContextMenuItem ChordNamingMenuItem(ChordNaming current, std::function<void(ChordNaming)> chosen) {
    // Indexed by the numeric value of ChordNaming, so the texts must keep the enum's order.
    constexpr const char* kTexts[kChordNamingCount] = {"和音名", "ローマ数字", "B♭管の和音名",
                                                       "E♭管の和音名", "F管の和音名"};
    ContextMenuItem item{"和音の表記"};
    for (int i = 0; i < kChordNamingCount; ++i) {
        const auto naming = static_cast<ChordNaming>(i);
        item.subItems.push_back(
            {kTexts[i], true, true, naming == current, [chosen, naming](bool) { chosen(naming); }});
    }
    return item;
}
