#include "rules/chord_rules.h"

#include "harmony/chord_code.h"

namespace {

// Inversion radios in id order and the suffix each writes.
constexpr const char* kSuffixes[4] = {"/1", "/2", "/3", "/0"};

// A position past the end reads as the terminator, as in the stored zero-terminated text.
char At(std::string_view code, std::size_t position) {
    return position < code.size() ? code[position] : '\0';
}

}  // namespace

ChordSelection ReadChordSelection(std::string_view code) {
    ChordSelection selection;
    const PrefixReading prefix = ReadPrefix(code);
    if (prefix.recognised) {
        selection.relatedRadio = kFirstRelatedRadio + static_cast<int>(prefix.related);
    }
    std::size_t position = static_cast<std::size_t>(prefix.length);

    const char degree = At(code, position);
    if (degree >= '1' && degree <= '7') {
        const int d = degree - '0';
        if (At(code, position + 1) == '7') {
            selection.degreeRadio = kFirstSeventhRadio + d - 1;
            position += 2;
        } else {
            selection.degreeRadio = kFirstTriadRadio + d - 1;
            position += 1;
        }
    }

    // The character at the reading position (the "/" of a well-formed code) is skipped unseen;
    // a code that ends there has no inversion.
    if (At(code, position) != '\0') {
        switch (At(code, position + 1)) {
            case '1':
                selection.inversionRadio = kFirstInversionRadio;
                break;
            case '2':
                selection.inversionRadio = kFirstInversionRadio + 1;
                break;
            case '3':
                selection.inversionRadio = kFirstInversionRadio + 2;
                break;
            case '0':
                selection.inversionRadio = kFirstInversionRadio + 3;
                break;
            default:
                break;
        }
    }
    return selection;
}

ChordSelection InitialChordSelection(const ThemeDocument& doc, int slotCode) {
    const int position = SlotCodePosition(slotCode);
    if (position < 0) return {};
    return ReadChordSelection(SlotText(doc, position).view());
}

BuiltChordCode BuildChordCode(const ChordSelection& selection) {
    BuiltChordCode code;
    if (selection.clear) {
        code.set("0");
        return code;
    }
    char text[BuiltChordCode::capacity] = {};
    std::size_t n = 0;
    auto append = [&](std::string_view piece) {
        for (char c : piece) {
            if (n < BuiltChordCode::maxLength) text[n++] = c;
        }
    };

    const int related = selection.relatedRadio - kFirstRelatedRadio;
    append(related >= 0 && related < kRelatedKeyCount
               ? RelatedKeyPrefix(static_cast<RelatedKey>(related))
               : std::string_view("O"));

    const int triad = selection.degreeRadio - kFirstTriadRadio;
    const int seventh = selection.degreeRadio - kFirstSeventhRadio;
    if (seventh >= 0 && seventh < 7) {
        const char digits[3] = {static_cast<char>('1' + seventh), '7', '\0'};
        append(digits);
    } else if (triad >= 0 && triad < 7) {
        const char digit[2] = {static_cast<char>('1' + triad), '\0'};
        append(digit);
    } else {
        append("1");
    }

    const int inversion = selection.inversionRadio - kFirstInversionRadio;
    append(inversion >= 0 && inversion < 4 ? kSuffixes[inversion] : "/0");

    code.set(std::string_view(text, n));
    return code;
}
