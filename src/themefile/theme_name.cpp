// The theme name shown in the theme cell, taken from the opened file's name.
#include <cstddef>

#include "themefile/theme_file.h"

namespace {

std::size_t FindTxtIgnoringCase(std::string_view title) {
    constexpr std::string_view kTxt = ".txt";
    for (std::size_t i = 0; i + kTxt.size() <= title.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < kTxt.size() && same; ++j) {
            char c = title[i + j];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == kTxt[j];
        }
        if (same) return i;
    }
    return std::string_view::npos;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void ThemeNameFromTitle(std::string_view title, ThemeName& name) {
    std::size_t end = title.find(".txt");
    if (end == std::string_view::npos) end = FindTxtIgnoringCase(title);
    if (end == std::string_view::npos) end = title.size();

    // File names are UTF-8: a cut inside a character moves back to that character's first byte.
    // A UTF-8 character has at most three continuation bytes; more in a row is not UTF-8, and
    // then the byte limit alone decides.
    if (end > ThemeName::maxLength) {
        std::size_t cut = ThemeName::maxLength;
        for (int back = 0; back < 3 && cut > 0 && IsContinuationByte(title[cut]); ++back) --cut;
        end = IsContinuationByte(title[cut]) ? ThemeName::maxLength : cut;
    }
    name.set(title.substr(0, end));  // clears the rest of the buffer too
}
