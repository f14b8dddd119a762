#include "harmony/chord_code.h"

#include <cstddef>

namespace {

struct PrefixEntry {
    std::string_view text;
    RelatedKey related;
};

// The two-letter prefixes come before D and S, so DR5/0 never reads as the dominant on degree R.
constexpr PrefixEntry kPrefixOrder[kRelatedKeyCount] = {
    {"O", RelatedKey::O}, {"DR", RelatedKey::DR}, {"SR", RelatedKey::SR}, {"D", RelatedKey::D},
    {"S", RelatedKey::S}, {"R", RelatedKey::R},   {"P", RelatedKey::P},
};

// The stored code is a zero-terminated text: it ends at its first NUL.
std::string_view UpToTerminator(std::string_view code) {
    const std::size_t end = code.find('\0');
    return end == std::string_view::npos ? code : code.substr(0, end);
}

char At(std::string_view code, std::size_t position) {
    return position < code.size() ? code[position] : '\0';
}

}  // namespace

PrefixReading ReadPrefix(std::string_view code) {
    code = UpToTerminator(code);
    for (const PrefixEntry& entry : kPrefixOrder) {
        if (code.starts_with(entry.text)) {
            return {true, entry.related, static_cast<int>(entry.text.size())};
        }
    }
    return {};
}

ChordCodeReading ReadChordCode(std::string_view code) {
    code = UpToTerminator(code);
    ChordCodeReading reading;
    reading.prefix = ReadPrefix(code);
    const std::size_t n = static_cast<std::size_t>(reading.prefix.length);
    reading.degree = At(code, n);
    reading.seventh = At(code, n + 1) == '7';
    // The separator between the degree (or the seventh marker) and the digit is not looked at.
    reading.inversion = At(code, reading.seventh ? n + 3 : n + 2);
    return reading;
}

ChordCodeChoices ReadChordCodeChoices(std::string_view code) {
    code = UpToTerminator(code);
    ChordCodeChoices choices;
    choices.prefix = ReadPrefix(code);
    std::size_t position = static_cast<std::size_t>(choices.prefix.length);
    const char degree = At(code, position);
    if (degree >= '1' && degree <= '7') {
        choices.degree = degree - '0';
        choices.seventh = At(code, position + 1) == '7';
        position += choices.seventh ? 2 : 1;
    }
    // A code that ends at the reading position has no inversion.
    const char inversion = At(code, position) != '\0' ? At(code, position + 1) : '\0';
    if (inversion >= '0' && inversion <= '3') choices.inversion = inversion - '0';
    return choices;
}

std::string_view RelatedKeyPrefix(RelatedKey related) {
    constexpr std::string_view kPrefixes[kRelatedKeyCount] = {"O", "D", "S", "R", "DR", "SR", "P"};
    return kPrefixes[static_cast<int>(related)];
}

std::string WriteChordCode(RelatedKey related, int degree, bool seventh, int inversion) {
    std::string code(RelatedKeyPrefix(related));
    code += static_cast<char>('0' + degree);
    code += seventh ? "7/" : "/";
    code += static_cast<char>('0' + inversion);
    return code;
}
