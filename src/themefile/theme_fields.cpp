/*
 * Finds the document buffer behind a token number. The slot returned points into the document
 * itself, so writing through it changes the document, and neither it nor a text view may outlive
 * that document.
 */
#include "themefile/theme_fields.h"

#include <cstring>

namespace {

template <std::size_t Capacity>
FieldSlot SlotOf(FixedText<Capacity>& text) {
    return FieldSlot{text.bytes, FixedText<Capacity>::maxLength};
}

}  // namespace

// Any thread.
FieldSlot TokenField(ThemeDocument& doc, int k) {
    // Tokens 6 to 21 are the chord slots, so k = 8 gives slot 2 and the numbering resumes at 22.
    constexpr int kFirstChord = 6;
    if (k >= kFirstChord && k < kFirstChord + kSlotCount)
        return SlotOf(SlotText(doc, k - kFirstChord));
    switch (k) {
        case 0:
            return SlotOf(doc.key);
        case 1:
            return SlotOf(doc.meter);
        case 2:
            return SlotOf(doc.bpm);
        case 3:
            return SlotOf(doc.bassProgram);
        case 4:
            return SlotOf(doc.trebleProgram);
        case 5:
            return SlotOf(doc.arpeggio);
        case 22:
            return SlotOf(doc.rangeNote);
        case 23:
            return SlotOf(doc.trebleVelocity);
        default:
            return SlotOf(doc.bassVelocity);  // 24
    }
}

// Any thread.
std::string_view TokenText(const ThemeDocument& doc, int k) {
    // The slot is only read here; one table of fields serves both directions.
    const FieldSlot slot = TokenField(const_cast<ThemeDocument&>(doc), k);
    // The bound lets a completely filled field end at maxLength.
    return std::string_view(slot.bytes, ::strnlen(slot.bytes, slot.maxLength));
}
