/*
 * Builds three plain items whose callbacks change the engine's loop range and then call `changed`;
 * they hold the engine by reference, so it must outlive the list.
 */
#include "shell/loop_menu.h"

#include "playback/engine.h"
#include "playback/loop_range.h"

std::vector<ContextMenuItem> LoopMenuItems(Engine& engine, int position,
                                           const std::function<void()>& changed) {
    // Read once, while the menu is built, to grey out the third item when the whole loop already
    // plays.
    const LoopRange range = LoopRangeOf(engine);
    return {
        {"ここからループ", true, false, false,
         [&engine, position, changed](bool) {
             SetLoopStart(engine, position);
             changed();
         }},
        {"ここまでループ", true, false, false,
         [&engine, position, changed](bool) {
             SetLoopEnd(engine, position);
             changed();
         }},
        {"全体をループ", !IsWholeLoop(range), false, false,
         [&engine, changed](bool) {
             ClearLoopRange(engine);
             changed();
         }},
    };
}
