/*
 * Builds the menu entries for the grooves, the drum volume and the count-in. Check marks show the
 * engine's state at the moment of building, so a list made earlier does not follow later changes;
 * a choice goes straight back to the engine through its setters. Items hold plain text pointers,
 * so the texts have to live elsewhere for as long as the items are used.
 */
#include "shell/drum_menu.h"

#include <string>

#include "document/theme_document.h"
#include "playback/count_in.h"
#include "playback/drums.h"
#include "playback/engine.h"
#include "playback/grooves.h"

namespace {

// The velocity scales offered, in percent.
constexpr int kVolumes[] = {25, 50, 75, 100, 125, 150};

// Window thread. The volume items' texts: the menu keeps pointers to them.
const std::vector<std::string>& VolumeTexts() {
    // Made once and kept until the program ends, so the pointers taken from these strings stay
    // valid after DrumMenuItems returns.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const int v : kVolumes) made.push_back("音量 " + std::to_string(v) + "%");
        return made;
    }();
    return texts;
}

}  // namespace

std::vector<ContextMenuItem> DrumMenuItems(Engine& engine) {
    if (engine.grooves == nullptr || engine.grooves->grooves.empty()) return {};
    const GrooveLibrary& library = *engine.grooves;
    const int chosen = DrumsChosen(engine);
    // The groove that plays in this meter: the chosen one, or its kind in this meter.
    const int meter = TextToInt(engine.doc.meter);
    // With the drums off this is -1, which equals no groove's index, so only the "なし" entry is
    // checked.
    const int playing = chosen < 0 ? -1 : DrumsOfMeter(engine, meter);
    ContextMenuItem drums{"ドラム"};
    for (const int g : GroovesOfMeter(library, meter)) {
        // The text points into the library's own string, so the library must not change while the
        // items are in use.
        drums.subItems.push_back({library.grooves[g].name.c_str(), true, true, g == playing,
                                  [&engine, g](bool) { SetDrums(engine, g); }});
    }
    drums.subItems.push_back(
        {"なし", true, true, chosen < 0, [&engine](bool) { SetDrums(engine, -1); }});
    const int volume = DrumVolume(engine);
    for (std::size_t i = 0; i < std::size(kVolumes); ++i) {
        const int v = kVolumes[i];
        // A volume that is not one of those offered, such as 60, leaves every volume entry
        // unchecked.
        ContextMenuItem item{VolumeTexts()[i].c_str(), true, true, v == volume,
                             [&engine, v](bool) { SetDrumVolume(engine, v); }};
        item.separatorBefore = i == 0;
        drums.subItems.push_back(std::move(item));
    }
    return {std::move(drums)};
}

ContextMenuItem CountInMenuItem(Engine& engine) {
    static const char* const kTexts[] = {"なし", "1 小節", "2 小節"};
    const int measures = CountInMeasures(engine);
    ContextMenuItem countIn{"カウントイン"};
    // kTexts needs an entry for each count from 0 to kMaxCountInMeasures.
    for (int m = 0; m <= kMaxCountInMeasures; ++m) {
        countIn.subItems.push_back({kTexts[m], true, true, m == measures,
                                    [&engine, m](bool) { SetCountIn(engine, m); }});
    }
    return countIn;
}
