/*
 * Builds a sub-menu with one item per suggested code, each carrying its own choose and hover
 * callbacks. These run after this function has returned, so they copy `code` and `choose`, while
 * the engine is held by reference and must outlive the menu.
 */
#include "shell/suggestion_menu.h"

#include "playback/engine.h"
#include "playback/preview.h"
#include "rules/chord_suggestions.h"

ContextMenuItem SuggestionMenuItem(Engine& engine, int position,
                                   const std::function<void(const std::string& code)>& choose) {
    ContextMenuItem menu{"候補"};
    for (SuggestionEntry& entry : SlotSuggestionEntries(engine.doc, engine.frame, position)) {
        ContextMenuItem item{""};
        item.ownText = std::move(entry.text);
        const std::string code = entry.code;
        item.chosen = [choose, code](bool) { choose(code); };
        item.hovered = [&engine, code] {
            SoundPreviewChord(engine, ChordPreviewNotes(engine.doc, engine.frame, code));
        };
        menu.subItems.push_back(std::move(item));
    }
    // Without suggestions the entry is disabled.
    menu.enabled = !menu.subItems.empty();
    menu.closed = [&engine] { ReleasePreviewChord(engine); };
    return menu;
}
